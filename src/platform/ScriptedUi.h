#pragma once
// A Ui without a screen: records every request in order and answers the file and folder dialogs from a
// script (cancel when the script is empty). Used by the command-line tool and the tests.

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Ui.h"

namespace orvanto::platform {

class ScriptedUi final : public Ui {
 public:
  enum class RequestKind { kMessageBox, kOpenFile, kBrowseFolder };

  struct Request {
    RequestKind kind = RequestKind::kMessageBox;
    std::string text;           // message text, file filter or folder browser title
    std::string initialFolder;  // folder browser only
    bool pathMustExist = false;  // open-file dialog only
    bool hideReadOnly = false;   // open-file dialog only
    std::string detail;          // message box only
  };

  explicit ScriptedUi(TaskQueue& tasks) : Ui(tasks) {}

  // Queues the answer to the next file or folder request; nothing means "cancelled".
  void ScriptAnswer(std::optional<std::string> answer);

  std::vector<Request> Requests() const;
  std::vector<std::string> MessageTexts() const;  // the message boxes' texts, in order

 protected:
  void ShowMessageBox(const std::string& text, const std::string& detail) override;
  std::optional<std::string> ShowOpenFileDialog(const OpenFileRequest& request) override;
  std::optional<std::string> ShowFolderBrowser(const std::string& title,
                                               const std::string& initialFolder) override;

 private:
  std::optional<std::string> Record(Request request);

  mutable std::mutex mutex_;
  std::vector<Request> requests_;
  std::deque<std::optional<std::string>> answers_;
};

}  // namespace orvanto::platform
