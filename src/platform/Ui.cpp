#include "platform/Ui.h"

#include <deque>
#include <mutex>
#include <utility>

#include "platform/Window.h"

namespace orvanto::platform {

// Carries message boxes requested on other threads to the UI thread, keeping their order.
class Ui::Relay final : public Window {
 public:
  Relay(MessageLoop& loop, Ui& ui) : Window(loop), ui_(ui) {}

  void Hand(std::string text) {
    {
      std::lock_guard lock(mutex_);
      texts_.push_back(std::move(text));
    }
    PostMessage(kShowMessageBox);
  }

 protected:
  intptr_t OnMessage(uint32_t msg, uintptr_t, intptr_t) override {
    if (msg != kShowMessageBox) return 0;
    std::string text;
    {
      std::lock_guard lock(mutex_);
      if (texts_.empty()) return 0;
      text = std::move(texts_.front());
      texts_.pop_front();
    }
    ui_.ShowMessageBox(text);
    return 0;
  }

 private:
  static constexpr uint32_t kShowMessageBox = 0x8001;  // WM_APP + 1, private to the relay

  Ui& ui_;
  std::mutex mutex_;
  std::deque<std::string> texts_;
};

Ui::Ui(MessageLoop& loop) : loop_(loop), relay_(std::make_unique<Relay>(loop, *this)) {}

Ui::~Ui() = default;

void Ui::MessageBox(std::string text) {
  if (loop_.IsUiThread()) {
    ShowMessageBox(text);
  } else {
    relay_->Hand(std::move(text));
  }
}

template <typename Show>
std::optional<std::string> Ui::OnUiThread(Show show) {
  std::optional<std::string> result;
  loop_.RunOnUiThreadAndWait([&] { result = show(); }, relay_.get());
  return result;
}

std::optional<std::string> Ui::OpenFileDialog(const OpenFileRequest& request) {
  return OnUiThread([&] { return ShowOpenFileDialog(request); });
}

std::optional<std::string> Ui::BrowseForFolder(const std::string& title, const std::string& initialFolder) {
  return OnUiThread([&] { return ShowFolderBrowser(title, initialFolder); });
}

}  // namespace orvanto::platform
