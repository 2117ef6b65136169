// The main window's keys: what each key does. Escape never closes the window (that lost the person's
// place with one key): it leaves full screen or a zoomed pane.

#include <QKeyEvent>
#include <map>

#include "ui/MainWindow.h"

namespace orvanto::ui {

// Each command's keys from the table; commands that share keys (the Open button and "&File") run the
// first of them and all show them. The restricted product opens no disk and exports no AVI.
void MainWindow::BindKeys() {
  using viewer::Command;
  std::map<QString, Command> bound;
  for (const viewer::CommandInfo& info : viewer::CommandTable()) {
    if (info.keys.empty() ||
        (settings_.IsRestrictedProduct() && (info.command == Command::kDisk || info.command == Command::kAvi))) {
      continue;
    }
    const QString text = QString::fromLatin1(info.keys.data(), static_cast<qsizetype>(info.keys.size()));
    const QKeySequence keys(text, QKeySequence::PortableText);
    keys_.ShowKeys(info.command, keys);
    if (bound.emplace(text, info.command).second) {
      keys_.Bind(keys, [this, command = info.command] { OnCommand(command); });
    }
  }
}

void MainWindow::ToggleFullScreen() { setWindowState(windowState() ^ Qt::WindowFullScreen); }

void MainWindow::LeaveFullScreenOrZoom() {
  if (isFullScreen()) {
    ToggleFullScreen();
  } else if (model_->Zoomed()) {
    model_->PaneDoubleClicked(model_->Panes().FirstVisiblePane());
    FollowModel();
  }
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape: LeaveFullScreenOrZoom(); return;
    default: QMainWindow::keyPressEvent(event);
  }
}

}  // namespace orvanto::ui
