#pragma once
// The viewer's message boxes and dialogs: QMessageBox with an OK button (the detail as its informative
// text), QFileDialog for opening a file (the filter text turned into Qt's name filters) and for choosing
// a folder.

#include <QString>

#include "platform/Ui.h"

class QWidget;

namespace orvanto::platform {

class QtUi final : public Ui {
 public:
  QtUi(TaskQueue& tasks, QString title);

  // Qt's "Description (pattern pattern)" name filters of a "Description|patterns|" filter text.
  static QStringList NameFilters(const std::string& filter);

 protected:
  void ShowMessageBox(const std::string& text, const std::string& detail) override;
  std::optional<std::string> ShowOpenFileDialog(const OpenFileRequest& request) override;
  std::optional<std::string> ShowFolderBrowser(const std::string& title, const std::string& initialFolder) override;

 private:
  const QString title_;
};

}  // namespace orvanto::platform
