#pragma once
// The about box: icon, version line, a second line and OK.

#include <QDialog>

class CAboutDlg final : public QDialog {
 public:
  explicit CAboutDlg(QWidget* parent);
};
