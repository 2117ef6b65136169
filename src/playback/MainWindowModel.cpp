#include "playback/MainWindowModel.h"

#include <algorithm>

#include "settings/AppSettings.h"
#include "platform/Messages.h"
#include "playback/COrvantoFileSearchCtrl.h"

namespace orvanto::playback {

MainWindowModel::MainWindowModel(platform::MessageLoop& loop, platform::Ui& ui, Options options)
    : platform::Window(loop),
      ui_(ui),
      options_(std::move(options)),
      presenter_(panes_, options_.makeDecoder, options_.openAudio) {
  panes_.SetLayoutObserver([this](int n, int first) { return LayoutChanged(n, first); });
}

MainWindowModel::~MainWindowModel() {
  if (controller_) {
    controller_->Stop();
  }
  controller_.reset();
}

void MainWindowModel::Initialize() {
  presenter_.Audio().Configure(this, 1, 8000);
  panes_.SetClientSize(kClientWidth, kClientHeight);
  panes_.SetLayout(2, -1);
  panes_.SetSourceLayout(2);
  InitDecoders(352, 240);
  slider_.SetRange(0, 100);
  slider_.SetPos(0);
  panes_.SetSourceLayout(4);
}

bool MainWindowModel::ButtonVisible(int id) const {
  switch (id) {
    case kLayout3Button: return button3x3Visible_;
    case kLayout4Button: return button4x4Visible_;
    default: return true;
  }
}

void MainWindowModel::ShowButton(int id, bool visible) {
  if (id == kLayout3Button) {
    button3x3Visible_ = visible;
  } else if (id == kLayout4Button) {
    button4x4Visible_ = visible;
  }
}

bool MainWindowModel::Command(int id) {
  PlaybackController* c = controller_.get();
  switch (id) {
    case kStepBackwardButton: if (c) c->StepBackward(); return true;
    case kBackwardButton: if (c) c->Backward(); return true;
    case kStopButton: if (c) c->Stop(); return true;
    case kPauseButton: if (c) c->Pause(); return true;
    case kForwardButton: if (c) c->Forward(); return true;
    case kStepForwardButton: if (c) c->StepForward(); return true;
    case kLayout1Button: LayoutCommand(1); return true;
    case kLayout2Button: LayoutCommand(2); return true;
    case kLayout3Button: LayoutCommand(3); return true;
    case kLayout4Button: LayoutCommand(4); return true;
    case kFileCommand: FileCommand(); return true;
    case kWatermarkCommand: ToggleWatermark(); return true;
    case kDeinterlaceCommand: presenter_.SetDeinterlace(!presenter_.Deinterlace()); return true;
    default: return false;
  }
}

void MainWindowModel::ToggleWatermark() {
  for (int ch = 0; ch < FramePresenter::kChannels; ++ch) {
    presenter_.SetWatermarkCheck(ch, !presenter_.WatermarkCheck(ch));
  }
  ui_.MessageBox(presenter_.WatermarkCheck(0) ? "Watermark ON" : "Watermark OFF");
}

// ---- "&File" ----

void MainWindowModel::FileCommand() {
  platform::OpenFileRequest request;
  request.filter = settings::AppSettings::Current().IsRestrictedProduct() ? "DVR DB Files (*.backupdb)|*.backupdb|"
                                                                : "DVR DB Files (*.dat;*.backupdb)|*.dat;*.backupdb|";
  if (const std::optional<std::string> path = ui_.OpenFileDialog(request)) {
    OpenFile(*path);
  }
}

MainWindowModel::OpenPaths MainWindowModel::PathsToOpen(const std::string& chosen) {
  const size_t slash = chosen.find_last_of('/');
  const std::string name = slash == std::string::npos ? chosen : chosen.substr(slash + 1);
  const size_t backupdb = name.find("backupdb");
  if (backupdb != std::string::npos && backupdb > 0) {
    return {chosen, std::nullopt};
  }
  // Everything up to the last dot, the dot kept.
  const size_t dot = chosen.find_last_of('.');
  const std::string stem = dot == std::string::npos ? std::string() : chosen.substr(0, dot + 1);
  return {stem + "dat", stem + "idx"};
}

void MainWindowModel::OpenFile(const std::string& path) {
  for (int i = 0; i < display::PaneGrid::kPanes; ++i) {
    display::PaneModel* pane = panes_.Pane(i);
    pane->Clear();
    pane->Redraw();
    pane->SetTitle(COrvantoFileSearchCtrl::ChannelTitle(i));
  }
  if (controller_) {
    controller_->Stop();
    controller_.reset();
    fileController_ = nullptr;
  }
  auto controller = std::make_unique<COrvantoFileSearchCtrl>(Loop(), options_.timerMode, this);
  controller->SetFirstVisibleChannel(panes_.FirstVisiblePane());
  controller->SetLayoutSize(panes_.Layout());
  controller->SetPostObserver(postObserver_);
  fileController_ = controller.get();
  controller_ = std::move(controller);
  presenter_.ResetLastFrameTimes();
  const OpenPaths paths = PathsToOpen(path);
  fileController_->Open(paths.path, paths.indexPath);
  sourceKind_ = fileController_->SourceKind();
}

// ---- layouts ----

void MainWindowModel::LayoutCommand(int n) {
  int first = -1;
  if (controller_) {
    first = n != panes_.Layout() ? 0 : panes_.FirstVisiblePane() + n * n;
    if (first >= controller_->ChannelCount()) {
      first = 0;
    }
  }
  const int previous = panes_.PreviousLayout();
  panes_.SetLayout(n, first);
  if (n == 1 && previous != 1) {
    // A later double-click returns to the layout the source was opened with.
    panes_.SetSourceLayout(previous);
  }
  PauseOnEmptyPage();
}

void MainWindowModel::PauseOnEmptyPage() {
  if (sourceKind_ != PlaybackController::kBackupFile || !fileController_) {
    return;
  }
  const int first = panes_.FirstVisiblePane();
  const int last = std::min(first + panes_.Layout() * panes_.Layout(), controller_->ChannelCount());
  for (int ch = first; ch < last; ++ch) {
    if (fileController_->ChannelMask() & (1u << ch)) {
      return;
    }
  }
  fileController_->Pause();
}

void MainWindowModel::PaneDoubleClicked(int pane) {
  if (panes_.Layout() == 1) {
    panes_.SetLayout(panes_.PreviousLayout(), zoomReturnPage_);
  } else {
    if (controller_ && pane >= controller_->ChannelCount()) {
      return;
    }
    zoomReturnPage_ = panes_.FirstVisiblePane();
    panes_.SetLayout(1, pane);
  }
  PauseOnEmptyPage();
}

intptr_t MainWindowModel::LayoutChanged(int n, int first) {
  PlaybackController* c = controller_.get();
  if (c) {
    c->SetFirstVisibleChannel(first);
    c->SetLayoutSize(n);
  }
  if (n == 1 && c) {
    c->SetResyncThreshold(5);
    SetAudio(false);
  } else if (n > 1) {
    if (c) {
      c->SetResyncThreshold(0);
    }
    if (presenter_.AudioOn()) {
      SetAudio(false);
    }
  }
  if (c) {
    const int last = std::min(first + n * n, c->ChannelCount());
    for (int i = first; i < last; ++i) {
      display::PaneModel* pane = panes_.Pane(i);
      if (pane && pane->ShowingPicture()) {
        const std::string title = pane->Title();
        const std::string state = pane->StateText();
        pane->Clear();
        pane->SetTitle(title);
        pane->SetStateText(state);
      }
    }
  }
  return 0;
}

// ---- slider ----

void MainWindowModel::SliderReleased() {
  if (!controller_) {
    return;
  }
  SeekTo(foundation::DateTime(controller_->RangeStart().Seconds() + slider_.Pos(), 0));
}

void MainWindowModel::SeekTo(const foundation::DateTime& t) {
  if (!controller_) {
    return;
  }
  foundation::DateTime at = t;
  const int state = controller_->GetState();
  controller_->Seek(at, state == PlaybackController::kSteppingBackward || state == PlaybackController::kPlayingBackward);
  presenter_.ResetLastFrameTimes();
}

void MainWindowModel::FollowClock() {
  const int64_t s = controller_ ? controller_->PositionMs() / 1000 - controller_->RangeStart().Seconds() : 0;
  if (s != slider_.Pos()) {
    slider_.SetPosIfIdle(static_cast<int>(s));
  }
}

// ---- frames and messages ----

void MainWindowModel::PresentFrame(const stream::FrameHeader& h, uint8_t* p) {
  if (decoding_.load()) {
    PlaybackStatus status;
    if (PlaybackController* c = controller_.get()) {
      status = {true, c->GetState(), c->SpeedLevel(), c->ChannelCount()};
    }
    presenter_.PresentFrame(h, p, status);
  }
  if (frameObserver_) {
    frameObserver_(h);
  }
}

intptr_t MainWindowModel::OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  switch (msg) {
    case platform::msg::kPositionChanged:
      FollowClock();
      return 0;
    case platform::msg::kPaneDoubleClicked:
      PaneDoubleClicked(static_cast<int>(wParam));
      return 0;
    case platform::msg::kNotify: {
      const platform::NotifyHeader* header = platform::NotifyHeaderOf(lParam);
      if (header && header->controlId == platform::notify::kPaneGridControlId &&
          header->code == platform::notify::kLayoutChanged) {
        const auto* payload = platform::NotifyPayloadOf<platform::PaneGridNotify>(lParam);
        return LayoutChanged(payload->layout, payload->firstVisiblePane);
      }
      return 0;
    }
    case platform::msg::kClose:
      if (controller_) {
        controller_->SendMessage(platform::msg::kClose);
      }
      return 0;
    default:
      return 0;
  }
}

}  // namespace orvanto::playback
