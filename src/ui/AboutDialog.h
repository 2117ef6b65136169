#pragma once
// The about box: icon, version line, a second line and OK.

#include <QDialog>

namespace orvanto::ui {

class AboutDialog final : public QDialog {
 public:
  explicit AboutDialog(QWidget* parent);
};

}  // namespace orvanto::ui
