/*
 * Records every message box and dialog request under one mutex and answers dialogs from a
 * first-in-first-out script of answers. Requests and MessageTexts return copies, so a test can
 * read them while other threads keep recording.
 */
#include "platform/ScriptedUi.h"

#include <utility>

namespace orvanto::platform {

void ScriptedUi::ScriptAnswer(std::optional<std::string> answer) {
  std::lock_guard lock(mutex_);
  answers_.push_back(std::move(answer));
}

std::vector<ScriptedUi::Request> ScriptedUi::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<std::string> ScriptedUi::MessageTexts() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> texts;
  for (const Request& request : requests_) {
    // Dialog requests are skipped even though their text field holds a filter or title.
    if (request.kind == RequestKind::kMessageBox) texts.push_back(request.text);
  }
  return texts;
}

void ScriptedUi::ShowMessageBox(const std::string& text, const std::string& detail) {
  Record(Request{RequestKind::kMessageBox, text, {}, false, false, detail});
}

std::optional<std::string> ScriptedUi::ShowOpenFileDialog(const OpenFileRequest& request) {
  return Record(
      Request{RequestKind::kOpenFile, request.filter, {}, request.pathMustExist, request.hideReadOnly, {}});
}

std::optional<std::string> ScriptedUi::ShowFolderBrowser(const std::string& title,
                                                         const std::string& initialFolder) {
  return Record(Request{RequestKind::kBrowseFolder, title, initialFolder, false, false, {}});
}

// Records the request; a dialog takes the next scripted answer.
std::optional<std::string> ScriptedUi::Record(Request request) {
  std::lock_guard lock(mutex_);
  // Message boxes never take an answer, so the script's order concerns dialogs only.
  const bool isDialog = request.kind != RequestKind::kMessageBox;
  requests_.push_back(std::move(request));
  // An empty script answers nullopt, which callers read as cancelled.
  if (!isDialog || answers_.empty()) return std::nullopt;
  std::optional<std::string> answer = std::move(answers_.front());
  answers_.pop_front();
  return answer;
}

}  // namespace orvanto::platform
