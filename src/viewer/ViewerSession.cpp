#include "viewer/ViewerSession.h"

#include <algorithm>
#include <cstdio>

#include "settings/StringTable.h"
#include "sources/OpenRecording.h"

namespace orvanto::viewer {

using sources::IsBackward;
using sources::IsPlaying;
using player::command::Open;

ViewerSession::ViewerSession(platform::TaskQueue& tasks, platform::Ui& ui, const settings::AppSettings& settings,
                             Options options)
    : owner_(tasks),
      ui_(ui),
      settings_(settings),
      options_(std::move(options)),
      presenter_(panes_, options_.makeDecoder, options_.openAudio),
      player_(tasks, options_.clockMode, *this),
      save_(panes_, ui_, settings_, options_.save, player_) {
  panes_.SetLayoutObserver([this](int n, int first) { LayoutChanged(n, first); });
  presenter_.SetFrameSink(&save_.Export());
  player_.SetStatusObserver([this](const player::PlayerStatus&) { StatusChanged(); });
}

// No tick runs once the player has stopped: a running export is then completed with the window.
ViewerSession::~ViewerSession() {
  player_.Shutdown();
  presenter_.SetFrameSink(nullptr);
}

void ViewerSession::Initialize() {
  presenter_.Audio().Configure(1, 8000);
  panes_.SetClientSize(kClientWidth, kClientHeight);
  panes_.SetLayout(2, -1);
  panes_.SetSourceLayout(2);
  InitDecoders(352, 240);
  slider_.SetRange(0, 100);
  slider_.SetPos(0);
  panes_.SetSourceLayout(4);
}

bool ViewerSession::ButtonVisible(Command command) const {
  switch (command) {
    case Command::kLayout3: return button3x3Visible_;
    case Command::kLayout4: return button4x4Visible_;
    default: return true;
  }
}

bool ViewerSession::RunCommand(Command command) {
  namespace act = player::command;
  if (const std::optional<int> n = LayoutOf(command)) {
    LayoutCommand(*n);
    return true;
  }
  switch (command) {
    case Command::kStepBackward: Post(act::Step{-1}); return true;
    case Command::kBackward: Post(act::Play{true}); return true;
    case Command::kStop: Post(act::Stop{}); return true;
    case Command::kPause: Post(act::Pause{}); return true;
    case Command::kForward: Post(act::Play{false}); return true;
    case Command::kStepForward: Post(act::Step{1}); return true;
    case Command::kPlayOrPause: Post(Playing() ? player::PlayerCommand{act::Pause{}} : act::Play{false}); return true;
    case Command::kSeekToStart: SeekToStart(); return true;
    case Command::kSeekToEnd: SeekToEnd(); return true;
    case Command::kPreviousPage: PageCommand(false); return true;
    case Command::kNextPage: PageCommand(true); return true;
    case Command::kFile: FileCommand(); return true;
    case Command::kBmp: save_.Snapshot(); return true;
    case Command::kAvi: save_.ToggleAviExport(); return true;
    case Command::kWatermark: ToggleWatermark(); return true;
    case Command::kDeinterlace: presenter_.SetDeinterlace(!presenter_.Deinterlace()); return true;
    default: return false;
  }
}

void ViewerSession::ToggleWatermark() {
  for (int ch = 0; ch < playback::FramePresenter::kChannels; ++ch) {
    presenter_.SetWatermarkCheck(ch, !presenter_.WatermarkCheck(ch));
  }
  ui_.MessageBox(presenter_.WatermarkCheck(0) ? "Watermark ON" : "Watermark OFF");
}

std::string ViewerSession::ChannelTitle(int index) const {
  char title[32];
  std::snprintf(title, sizeof title, settings_.IsRestrictedProduct() ? "CH-%d" : "CAM-%d", index + 1);
  return title;
}

void ViewerSession::Close() { Post(player::command::Close{}); }

// ---- "&File" ----

void ViewerSession::FileCommand() {
  if (const std::optional<std::string> path = ChooseFile()) {
    OpenFile(*path);
  }
}

std::optional<std::string> ViewerSession::ChooseFile() {
  platform::OpenFileRequest request;
  // Shown as "Recordings (*.backupdb *.dat)": the dialog adds the patterns to the description.
  request.filter = settings_.IsRestrictedProduct() ? "Recordings|*.backupdb|" : "Recordings|*.backupdb;*.dat|";
  return ui_.OpenFileDialog(request);
}

// Reading the files is the player's: the UI thread never waits for a disk.
void ViewerSession::OpenFile(const std::string& path) {
  Post(Open{[path] { return sources::OpenRecording(path); }, path});
}

void ViewerSession::StopPlayback() { Post(player::command::Stop{}); }

void ViewerSession::OpenDisk(const std::string& path, int32_t blkGrpNo, int32_t blkNo, int channelCount) {
  Post(Open{[=] { return sources::OpenRecording(path, blkGrpNo, blkNo, channelCount); }, {}});
}

void ViewerSession::Post(player::PlayerCommand command) { player_.Ask(std::move(command)); }

// ---- what the player shows ----

// On the manual clock the player runs on the UI thread: what it shows is shown at once, as it happens.
void ViewerSession::OnUiThread(std::function<void()> task) {
  if (owner_.Queue().IsUiThread()) {
    task();
  } else {
    owner_.Post(std::move(task));
  }
}

void ViewerSession::ShowMessage(const sources::UserMessage& message) {
  ui_.MessageBox(settings::LocalizedText(message.textId, message.text, settings_.UseJapaneseText()), message.detail);
}

void ViewerSession::ShowPlayState(const std::string& text) {
  for (int i = 0; i < playback::PlaybackController::kChannels; ++i) {
    display::PaneModel* pane = panes_.Pane(i);
    pane->SetStateText(text);
    pane->Redraw();
  }
}

void ViewerSession::RecordingOpened(const std::string& chosen) {
  for (int i = 0; i < display::PaneGrid::kPanes; ++i) {
    display::PaneModel* pane = panes_.Pane(i);
    pane->Clear();
    pane->Redraw();
    pane->SetTitle(ChannelTitle(i));
  }
  presenter_.ResetLastFrameTimes();
  OnUiThread([this, chosen] {
    zoomed_ = false;
    if (openedObserver_ && !chosen.empty()) {
      openedObserver_(chosen);
    }
  });
}

// 8 channels switch off the title of pane 8, 16 those of panes 16 and 17 (the grid's spare panes). The
// player sets its page to the grid's first page itself.
void ViewerSession::SetUpChannels(const playback::ChannelGrid& grid) {
  if (grid.gridSize == 4) {
    panes_.Pane(16)->SetShowTitle(false);
    panes_.Pane(17)->SetShowTitle(false);
  } else if (grid.gridSize == 3) {
    panes_.Pane(8)->SetShowTitle(false);
  }
  panes_.SetChannelCount(grid.channelCount);
  OnUiThread([this, grid] {
    button3x3Visible_ = grid.gridSize >= 3;
    button4x4Visible_ = grid.gridSize == 4;
    panes_.SetSourceLayout(grid.gridSize);
    panes_.SetLayout(grid.gridSize, 0);
  });
}

void ViewerSession::ResetChannelPanes(int channelCount) {
  for (int i = 0; i < channelCount; ++i) {
    display::PaneModel* pane = panes_.Pane(i);
    pane->Clear();
    pane->SetTitle(ChannelTitle(i));
  }
}

void ViewerSession::SetRange(const foundation::DateTime& first, const foundation::DateTime& last) {
  OnUiThread([this, first, last] {
    slider_.SetRange(0, static_cast<int>(int64_t{last.Seconds()} - first.Seconds()));
    slider_.SetPos(0);
    slider_.SetBaseTime(first.Seconds());
  });
}

void ViewerSession::PositionChanged() {
  owner_.Post([this] {
    FollowClock();
    if (changeObserver_) {
      changeObserver_();
    }
  });
}

void ViewerSession::StatusChanged() {
  if (changeObserver_) {
    changeObserver_();
  }
}

// The decoders start afresh at a seek: the frames they showed are forgotten with them.
void ViewerSession::InitDecoders(int width, int height) {
  presenter_.InitDecoders(width, height);
  presenter_.ResetLastFrameTimes();
}

// Without decoding every frame counts as a picture shown, so that a step still moves one frame.
bool ViewerSession::PresentFrame(const stream::FrameHeader& h, uint8_t* p, bool endsGop,
                                 const playback::PlaybackStatus& status) {
  const bool shown = !decoding_.load() || presenter_.PresentFrame(h, p, status, endsGop);
  if (frameObserver_) {
    frameObserver_(h, status);
  }
  return shown;
}

void ViewerSession::ShowNoVideo(int channel) {
  if (display::PaneModel* pane = panes_.Pane(channel)) {
    pane->ShowNoVideo();
  }
}

// ---- layouts ----

void ViewerSession::LayoutCommand(int n) {
  const player::PlayerStatus status = Status();
  int first = -1;
  if (status.recordingsOpened > 0) {
    first = n != panes_.Layout() ? 0 : panes_.FirstVisiblePane() + n * n;
    if (first >= status.channelCount) {
      first = 0;
    }
  }
  const int previous = panes_.PreviousLayout();
  zoomed_ = false;
  panes_.SetLayout(n, first);
  if (n == 1 && previous != 1) {
    // A later double-click returns to the layout the source was opened with.
    panes_.SetSourceLayout(previous);
  }
  Post(player::command::PauseOnEmptyPage{});
}

// Next: as pressing the present layout's button again. Previous: the page before, from the first
// page to the last.
void ViewerSession::PageCommand(bool next) {
  const int n = panes_.Layout();
  if (next) {
    LayoutCommand(n);
    return;
  }
  const int perPage = n * n;
  const player::PlayerStatus status = Status();
  const int channels = status.recordingsOpened > 0 ? status.channelCount : playback::PlaybackController::kChannels;
  int first = panes_.FirstVisiblePane() - perPage;
  if (first < 0) {
    first = (channels - 1) / perPage * perPage;
  }
  zoomed_ = false;
  panes_.SetLayout(n, first);
  Post(player::command::PauseOnEmptyPage{});
}

void ViewerSession::PaneDoubleClicked(int pane) {
  if (panes_.Layout() == 1) {
    zoomed_ = false;
    panes_.SetLayout(panes_.PreviousLayout(), zoomReturnPage_);
  } else {
    const player::PlayerStatus status = Status();
    if (status.recordingsOpened > 0 && pane >= status.channelCount) {
      return;
    }
    zoomReturnPage_ = panes_.FirstVisiblePane();
    panes_.SetLayout(1, pane);
    zoomed_ = true;
  }
  Post(player::command::PauseOnEmptyPage{});
}

// While playing, the panes that come into view are cleared until their channels' frames come; while
// not playing, the player shows them the pictures at the clock. Sound plays for one pane alone only.
void ViewerSession::LayoutChanged(int n, int first) {
  const player::PlayerStatus status = Status();
  const bool opened = status.recordingsOpened > 0;
  if (opened && IsPlaying(status.state)) {
    const int last = std::min(first + n * n, status.channelCount);
    for (int i = first; i < last; ++i) {
      display::PaneModel* pane = panes_.Pane(i);
      if (pane && pane->ShowingPicture()) {
        pane->ClearPicture();
      }
    }
  }
  Post(player::command::SetPage{first, n});
  if ((n == 1 && opened) || (n > 1 && presenter_.AudioOn())) {
    SetAudio(false);
  }
}

// ---- slider ----

void ViewerSession::SliderReleased() {
  const player::PlayerStatus status = Status();
  if (status.recordingsOpened > 0) {
    SeekTo(foundation::DateTime(status.rangeStart.Seconds() + slider_.Pos(), 0));
  }
}

void ViewerSession::SliderStepped(int seconds) {
  if (Status().recordingsOpened == 0) {
    return;
  }
  slider_.SetPos(slider_.Pos() + seconds);
  SliderReleased();
}

void ViewerSession::SeekTo(const foundation::DateTime& t) { Seek({player::command::Seek::To::kTime, t}); }

void ViewerSession::SeekToStart() { Seek({player::command::Seek::To::kStart}); }

void ViewerSession::SeekToEnd() { Seek({player::command::Seek::To::kEnd}); }

void ViewerSession::Seek(const player::command::Seek& seek) {
  ++seeksAsked_;
  Post(seek);
}

// Until a seek has run, and right after it while the clock reads 0 until the first frame is presented,
// the thumb stays where the person left it instead of jumping back to where the clock was.
void ViewerSession::FollowClock() {
  const player::PlayerStatus status = Status();
  if (status.seeksRun < seeksAsked_ || (status.recordingsOpened > 0 && status.clockMs == 0)) {
    return;
  }
  const int64_t s = status.recordingsOpened > 0 ? status.clockMs / 1000 - status.rangeStart.Seconds() : 0;
  if (s != slider_.Pos()) {
    slider_.SetPosIfIdle(static_cast<int>(s));
  }
}

}  // namespace orvanto::viewer
