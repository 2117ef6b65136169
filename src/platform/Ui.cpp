#include "platform/Ui.h"

#include <utility>

namespace orvanto::platform {

Ui::Ui(TaskQueue& tasks) : owner_(tasks) {}

Ui::~Ui() = default;

// From another thread the box is handed to the UI thread, in order, and the caller goes on.
void Ui::MessageBox(std::string text, std::string detail) {
  if (owner_.Queue().IsUiThread()) {
    ShowMessageBox(text, detail);
  } else {
    owner_.Post([this, text = std::move(text), detail = std::move(detail)] { ShowMessageBox(text, detail); });
  }
}

template <typename Show>
std::optional<std::string> Ui::OnUiThread(Show show) {
  std::optional<std::string> result;
  owner_.RunOnUiThreadAndWait([&] { result = show(); });
  return result;
}

std::optional<std::string> Ui::OpenFileDialog(const OpenFileRequest& request) {
  return OnUiThread([&] { return ShowOpenFileDialog(request); });
}

std::optional<std::string> Ui::BrowseForFolder(const std::string& title, const std::string& initialFolder) {
  return OnUiThread([&] { return ShowFolderBrowser(title, initialFolder); });
}

}  // namespace orvanto::platform
