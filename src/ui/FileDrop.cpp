/*
 * Lets a window take file drops through an event filter installed on it. Drags are accepted only
 * when FileOf finds an existing local regular file among their URLs, and a drop hands that path to
 * the open callback later, from the event loop. The filter's parent is the window, so it is
 * deleted along with it.
 */
#include "ui/FileDrop.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace orvanto::ui {

FileDrop::FileDrop(QWidget& window, std::function<void(const std::string& path)> open)
    : QObject(&window), open_(std::move(open)) {
  window.setAcceptDrops(true);
  window.installEventFilter(this);
}

std::optional<std::string> FileDrop::FileOf(const QMimeData* data) {
  if (!data || !data->hasUrls()) return std::nullopt;
  for (const QUrl& url : data->urls()) {
    // URLs are tried in order, so the first one naming an existing file wins; folders and remote
    // URLs are skipped.
    if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile()) return url.toLocalFile().toStdString();
  }
  return std::nullopt;
}

bool FileDrop::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // QDragEnterEvent derives from QDragMoveEvent, so this cast serves both event types.
      auto* drag = static_cast<QDragMoveEvent*>(event);
      // Unclaimed drags go on to the window's own handling.
      if (!FileOf(drag->mimeData())) return QObject::eventFilter(watched, event);
      drag->setDropAction(Qt::CopyAction);
      drag->accept();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const std::optional<std::string> file = FileOf(drop->mimeData());
      if (!file) return QObject::eventFilter(watched, event);
      drop->setDropAction(Qt::CopyAction);
      drop->accept();
      // Opened after the drop has finished: a message box must not hold up the program it came from.
      QMetaObject::invokeMethod(this, [this, path = *file] { open_(path); }, Qt::QueuedConnection);
      return true;
    }
    default:
      return QObject::eventFilter(watched, event);
  }
}

}  // namespace orvanto::ui
