#pragma once
// Message boxes and the file and folder dialogs. The viewer shows Qt dialogs; the command-line tool and
// the tests use ScriptedUi. Dialogs always run on the UI thread.

#include <optional>
#include <string>

#include "platform/TaskQueue.h"

namespace orvanto::platform {

struct OpenFileRequest {
  std::string filter;  // "Description|patterns|...", see FileFilter.h
  bool pathMustExist = true;
  bool hideReadOnly = true;  // no read-only check box
};

class Ui {
 public:
  explicit Ui(TaskQueue& tasks);
  virtual ~Ui();
  Ui(const Ui&) = delete;
  Ui& operator=(const Ui&) = delete;

  // A message box with an OK button: the text, and below it what happened in detail (empty: none).
  // Callable from any thread: on the UI thread it is shown at once; from elsewhere it is handed to the
  // UI thread (in order) and the caller goes on without waiting.
  void MessageBox(std::string text, std::string detail = {});

  // The chosen path, or nothing when cancelled. From another thread the caller waits for the UI thread.
  std::optional<std::string> OpenFileDialog(const OpenFileRequest& request);
  std::optional<std::string> BrowseForFolder(const std::string& title, const std::string& initialFolder);

 protected:
  // Called on the UI thread only.
  virtual void ShowMessageBox(const std::string& text, const std::string& detail) = 0;
  virtual std::optional<std::string> ShowOpenFileDialog(const OpenFileRequest& request) = 0;
  virtual std::optional<std::string> ShowFolderBrowser(const std::string& title,
                                                       const std::string& initialFolder) = 0;

 private:
  template <typename Show>
  std::optional<std::string> OnUiThread(Show show);

  TaskOwner owner_;
};

}  // namespace orvanto::platform
