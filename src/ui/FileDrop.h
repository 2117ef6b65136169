#pragma once
// A file dropped on a window opens as "&File" opens a chosen one. The drag is taken only when it
// carries a local file (not a folder or a remote place); of several files the first opens.

#include <QObject>
#include <functional>
#include <optional>
#include <string>

class QMimeData;
class QWidget;

namespace orvanto::ui {

class FileDrop final : public QObject {
 public:
  // Watches `window` (which then accepts drops) and hands dropped files to `open`, from the event loop
  // once the drop is over.
  FileDrop(QWidget& window, std::function<void(const std::string& path)> open);

  // The local file a drag carries, if any.
  static std::optional<std::string> FileOf(const QMimeData* data);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void(const std::string&)> open_;
};

}  // namespace orvanto::ui
