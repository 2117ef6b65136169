#pragma once
// The about box: icon, version line, a second line and OK.

#include <QDialog>

namespace orvanto::ui {

class AboutDialog final : public QDialog {
 public:
  // zone: the zone local times are shown in.
  AboutDialog(const QString& zone, QWidget* parent);
};

}  // namespace orvanto::ui
