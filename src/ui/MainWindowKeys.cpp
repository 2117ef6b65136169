// The main window's keys: what each key does. Escape never closes the window (that lost the person's
// place with one key): it leaves full screen or a zoomed pane.

#include <QKeyEvent>

#include "ui/MainWindow.h"

namespace orvanto::ui {

namespace {

using M = viewer::ViewerSession;

}  // namespace

// Shown in the menus and tool tips of the commands they run.
void MainWindow::BindKeys() {
  const auto command = [this](const QKeySequence& keys, int id) {
    keys_.BindCommand(keys, {id}, [this, id] { OnCommand(id); });
  };
  const auto layout = [this](const QKeySequence& keys, int button, int menuItem) {
    keys_.BindCommand(keys, {button, menuItem}, [this, button] { LayoutKey(button); });
  };
  keys_.Bind(QKeySequence(Qt::Key_Space), [this] { PlayOrPause(); });
  command(QKeySequence(Qt::Key_Right), M::kStepForwardButton);
  command(QKeySequence(Qt::Key_Left), M::kStepBackwardButton);
  command(QKeySequence(Qt::Key_L), M::kForwardButton);
  command(QKeySequence(Qt::Key_J), M::kBackwardButton);
  command(QKeySequence(Qt::Key_K), M::kPauseButton);
  keys_.Bind(QKeySequence(Qt::Key_Home), [this] {
    model_->SeekToStart();
    FollowModel();
  });
  keys_.Bind(QKeySequence(Qt::Key_End), [this] {
    model_->SeekToEnd();
    FollowModel();
  });
  keys_.Bind(QKeySequence(Qt::Key_PageUp), [this] {
    model_->PageCommand(false);
    FollowModel();
  });
  keys_.Bind(QKeySequence(Qt::Key_PageDown), [this] {
    model_->PageCommand(true);
    FollowModel();
  });
  layout(QKeySequence(Qt::Key_1), M::kLayout1Button, kLayout1Command);
  layout(QKeySequence(Qt::Key_2), M::kLayout2Button, kLayout2Command);
  layout(QKeySequence(Qt::Key_3), M::kLayout3Button, kLayout3Command);
  layout(QKeySequence(Qt::Key_4), M::kLayout4Button, kLayout4Command);
  keys_.BindCommand(QKeySequence(Qt::CTRL | Qt::Key_O), {M::kFileCommand, kOpenButton},
                    [this] { OnCommand(M::kFileCommand); });
  if (!settings_.IsRestrictedProduct()) {
    command(QKeySequence(Qt::CTRL | Qt::Key_D), kDiskCommand);
    command(QKeySequence(Qt::CTRL | Qt::Key_E), M::kAviCommand);
  }
  command(QKeySequence(Qt::CTRL | Qt::Key_S), M::kBmpCommand);
  command(QKeySequence(Qt::CTRL | Qt::Key_Q), kExitCommand);
  keys_.Bind(QKeySequence(Qt::Key_F11), [this] { ToggleFullScreen(); });
}

void MainWindow::PlayOrPause() { OnCommand(model_->Playing() ? M::kPauseButton : M::kForwardButton); }

// 3 and 4 only while their buttons show (the source has the channels).
void MainWindow::LayoutKey(int id) {
  if (model_->ButtonVisible(id)) OnCommand(id);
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
