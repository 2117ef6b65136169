/*
 * Runs the main window's logic. It owns the pane grid, the FramePresenter that draws into it, the
 * save helper whose export the presenter feeds, and at most one PlaybackController at a time. The
 * file command and OpenDisk lead to OpenSource, which opens the recording, resets the panes and
 * replaces the controller in SwitchTo. The controller calls back into this model to present
 * frames, show messages, set the slider range and report position changes. Layout changes arrive
 * from the grid's observer in LayoutChanged, which moves the controller's page. The presenter's
 * sink is set in the constructor and cleared in the destructor after the controller is gone.
 */
#include "playback/MainWindowModel.h"

#include <algorithm>
#include <cstdio>

#include "settings/StringTable.h"

namespace orvanto::playback {

// save_ gets a function rather than a pointer, so it always sees the current controller, or null.
MainWindowModel::MainWindowModel(platform::TaskQueue& tasks, platform::Ui& ui, const settings::AppSettings& settings,
                                 Options options)
    : owner_(tasks),
      ui_(ui),
      settings_(settings),
      options_(std::move(options)),
      presenter_(panes_, options_.makeDecoder, options_.openAudio),
      save_(panes_, ui_, settings_, options_.save, [this] { return controller_.get(); }) {
  // Every layout change, whether from a command, paging or a double-click, reaches LayoutChanged.
  panes_.SetLayoutObserver([this](int n, int first) { LayoutChanged(n, first); });
  presenter_.SetFrameSink(&save_.Export());
}

// No tick runs once the controller has stopped: a running export is then completed with the window.
MainWindowModel::~MainWindowModel() {
  if (controller_) {
    controller_->Close();
  }
  controller_.reset();
  // Cleared only after the controller that drives the presenter has been destroyed.
  presenter_.SetFrameSink(nullptr);
}

void MainWindowModel::Initialize() {
  // Starts at 8000 samples per second, the rate of codec 0/2 sound; PlayBlocks changes it when
  // codec 5 sound plays at 16000.
  presenter_.Audio().Configure(this, 1, 8000);
  panes_.SetClientSize(kClientWidth, kClientHeight);
  panes_.SetLayout(2, -1);
  panes_.SetSourceLayout(2);
  // The decoders start at 352x240 until a frame with a known size of its own restarts them.
  InitDecoders(352, 240);
  slider_.SetRange(0, 100);
  slider_.SetPos(0);
  panes_.SetSourceLayout(4);
}

bool MainWindowModel::ButtonVisible(int id) const {
  switch (id) {
    // Both flags are set from the source's grid in SetUpChannels.
    case kLayout3Button: return button3x3Visible_;
    case kLayout4Button: return button4x4Visible_;
    default: return true;
  }
}

// Returns false only for ids this model does not handle; transport buttons pressed without a
// controller do nothing but still count as handled.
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
    case kBmpCommand: save_.Snapshot(); return true;
    case kAviCommand: save_.ToggleAviExport(); return true;
    case kWatermarkCommand: ToggleWatermark(); return true;
    case kDeinterlaceCommand: presenter_.SetDeinterlace(!presenter_.Deinterlace()); return true;
    default: return false;
  }
}

void MainWindowModel::ToggleWatermark() {
  // Each channel is flipped on its own, and the message reports channel 0; all channels start on
  // in the presenter, so they stay alike while only this toggles them.
  for (int ch = 0; ch < FramePresenter::kChannels; ++ch) {
    presenter_.SetWatermarkCheck(ch, !presenter_.WatermarkCheck(ch));
  }
  ui_.MessageBox(presenter_.WatermarkCheck(0) ? "Watermark ON" : "Watermark OFF");
}

std::string MainWindowModel::ChannelTitle(int index) const {
  char title[32];
  // For example, index 0 gives "CAM-1", or "CH-1" for the restricted product.
  std::snprintf(title, sizeof title, settings_.IsRestrictedProduct() ? "CH-%d" : "CAM-%d", index + 1);
  return title;
}

void MainWindowModel::Close() {
  if (controller_) {
    controller_->Close();
  }
}

// ---- "&File" ----

void MainWindowModel::FileCommand() {
  if (const std::optional<std::string> path = ChooseFile()) {
    OpenFile(*path);
  }
}

std::optional<std::string> MainWindowModel::ChooseFile() {
  platform::OpenFileRequest request;
  // Shown as "Recordings (*.backupdb *.dat)": the dialog adds the patterns to the description.
  request.filter = settings_.IsRestrictedProduct() ? "Recordings|*.backupdb|" : "Recordings|*.backupdb;*.dat|";
  return ui_.OpenFileDialog(request);
}

bool MainWindowModel::OpenFile(const std::string& path) { return OpenSource(sources::OpenRecording(path)); }

void MainWindowModel::StopPlayback() {
  if (controller_) {
    controller_->Stop();
  }
}

bool MainWindowModel::OpenDisk(const std::string& path, int32_t blkGrpNo, int32_t blkNo, int channelCount) {
  return OpenSource(sources::OpenRecording(path, blkGrpNo, blkNo, channelCount));
}

void MainWindowModel::ResetAllPanes() {
  for (int i = 0; i < display::PaneGrid::kPanes; ++i) {
    display::PaneModel* pane = panes_.Pane(i);
    pane->Clear();
    pane->Redraw();
    pane->SetTitle(ChannelTitle(i));
  }
}

// The new source was opened before anything of the present one is touched.
bool MainWindowModel::OpenSource(sources::Opening opening) {
  if (!OpenOrReport(opening)) {
    return false;
  }
  // Every pane, spare ones included, is cleared and titled, not only the new source's channels.
  ResetAllPanes();
  SwitchTo(std::move(opening.source), opening.recording);
  // The path changes only after a successful open.
  sourcePath_ = opening.path;
  return true;
}

// A refusal is told: the source's own boxes first, then "Failed." with the detail.
bool MainWindowModel::OpenOrReport(const sources::Opening& opening) {
  if (opening) {
    return true;
  }
  for (const UserMessage& notice : opening.refusal.notices) {
    ShowMessage(notice);
  }
  ShowMessage({settings::kFailed, "Failed.", opening.refusal.detail});
  return false;
}

// The previous controller goes; a new one plays the opened source on the grid's page.
void MainWindowModel::SwitchTo(std::unique_ptr<RecordingSource> source, const OpenedRecording& opened) {
  if (controller_) {
    // The old controller is closed and destroyed before the new one is made.
    controller_->Close();
    controller_.reset();
  }
  zoomed_ = false;
  controller_ = std::make_unique<PlaybackController>(owner_.Queue(), options_.timerMode, *this);
  // The new controller gets the grid's page and the event observer before it opens the source.
  controller_->SetPage(panes_.FirstVisiblePane(), panes_.Layout());
  controller_->SetEventObserver(eventObserver_);
  // Reset so that BlankLaggingPanes does not measure the new source against the previous source's
  // times.
  presenter_.ResetLastFrameTimes();
  controller_->Open(std::move(source), opened);
  // Kept as an int for PauseOnEmptyPage, which compares it with kBackupFile.
  sourceKind_ = static_cast<int>(controller_->Source()->Kind());
}

std::string MainWindowModel::RecordingName() const {
  return HasRecording() ? controller_->Source()->Name() : std::string();
}

// ---- what the controller shows ----

void MainWindowModel::ShowMessage(const UserMessage& message) {
  // The text is localized by its id, in Japanese when the settings ask for it; the detail goes
  // with it unchanged.
  ui_.MessageBox(settings::LocalizedText(message.textId, message.text, settings_.UseJapaneseText()), message.detail);
}

void MainWindowModel::ShowPlayState(const std::string& text) {
  // Only the first kChannels panes get the text, not the grid's spare ones.
  for (int i = 0; i < PlaybackController::kChannels; ++i) {
    display::PaneModel* pane = panes_.Pane(i);
    pane->SetStateText(text);
    pane->Redraw();
  }
}

// 8 channels switch off the title of pane 8, 16 those of panes 16 and 17 (the grid's spare panes).
void MainWindowModel::SetUpChannels(const ChannelGrid& grid) {
  // A grid size of 3 shows the 3x3 button; a grid size of 4 shows both the 3x3 and 4x4 buttons.
  button3x3Visible_ = grid.gridSize >= 3;
  button4x4Visible_ = grid.gridSize == 4;
  if (grid.gridSize == 4) {
    panes_.Pane(16)->SetShowTitle(false);
    panes_.Pane(17)->SetShowTitle(false);
  } else if (grid.gridSize == 3) {
    panes_.Pane(8)->SetShowTitle(false);
  }
  panes_.SetChannelCount(grid.channelCount);
  panes_.SetSourceLayout(grid.gridSize);
  panes_.SetLayout(grid.gridSize, 0);
}

void MainWindowModel::ResetChannelPanes(int channelCount) {
  for (int i = 0; i < channelCount; ++i) {
    display::PaneModel* pane = panes_.Pane(i);
    pane->Clear();
    pane->SetTitle(ChannelTitle(i));
  }
}

void MainWindowModel::SetRange(const foundation::DateTime& first, const foundation::DateTime& last) {
  // The slider counts seconds from first. For example, first at 1000 s and last at 4600 s give a
  // range of 0..3600, and a position p stands for 1000 + p.
  slider_.SetRange(0, static_cast<int>(int64_t{last.Seconds()} - first.Seconds()));
  slider_.SetPos(0);
  slider_.SetBaseTime(first.Seconds());
}

void MainWindowModel::PositionChanged() {
  // The work runs later as a task posted through owner_, not inside the controller's call.
  owner_.Post([this] {
    FollowClock();
    if (changeObserver_) {
      changeObserver_();
    }
  });
}

// Without decoding every frame counts as a picture shown, so that a step still moves one frame.
bool MainWindowModel::PresentFrame(const stream::FrameHeader& h, uint8_t* p, bool endsGop) {
  bool shown = true;
  if (decoding_.load()) {
    // Without a controller the status keeps its defaults, with hasController false.
    PlaybackStatus status;
    if (PlaybackController* c = controller_.get()) {
      status = {true, c->State(), c->SpeedLevel(), c->ChannelCount()};
    }
    shown = presenter_.PresentFrame(h, p, status, endsGop);
  }
  // The frame observer hears about every frame, decoded or not.
  if (frameObserver_) {
    frameObserver_(h);
  }
  return shown;
}

void MainWindowModel::ShowNoVideo(int channel) {
  if (display::PaneModel* pane = panes_.Pane(channel)) {
    pane->ShowNoVideo();
  }
}

// ---- layouts ----

void MainWindowModel::LayoutCommand(int n) {
  int first = -1;
  if (controller_) {
    // Pressing the shown layout's button again moves to the next page: at 2x2 with first 4, the
    // next first is 8, wrapping to 0 at or past the channel count. Another layout starts at 0, and
    // without a controller first is passed as -1.
    first = n != panes_.Layout() ? 0 : panes_.FirstVisiblePane() + n * n;
    if (first >= controller_->ChannelCount()) {
      first = 0;
    }
  }
  const int previous = panes_.PreviousLayout();
  zoomed_ = false;
  panes_.SetLayout(n, first);
  // Saved only when entering 1x1 from another layout.
  if (n == 1 && previous != 1) {
    // A later double-click returns to the layout the source was opened with.
    panes_.SetSourceLayout(previous);
  }
  PauseOnEmptyPage();
}

// Next: as pressing the present layout's button again. Previous: the page before, from the first
// page to the last.
void MainWindowModel::PageCommand(bool next) {
  const int n = panes_.Layout();
  if (next) {
    LayoutCommand(n);
    return;
  }
  const int perPage = n * n;
  const int channels = controller_ ? controller_->ChannelCount() : PlaybackController::kChannels;
  int first = panes_.FirstVisiblePane() - perPage;
  if (first < 0) {
    // From the first page this wraps to the last: for example, 2x2 with 10 channels at first 0
    // gives -4, then (10 - 1) / 4 * 4 = 8.
    first = (channels - 1) / perPage * perPage;
  }
  zoomed_ = false;
  panes_.SetLayout(n, first);
  PauseOnEmptyPage();
}

// A backup file's page without any recorded channel pauses playback.
void MainWindowModel::PauseOnEmptyPage() {
  // Only applies to backup files with an open source.
  if (sourceKind_ != static_cast<int>(GopImageKind::kBackupFile) || !controller_ || !controller_->Source()) {
    return;
  }
  const int first = panes_.FirstVisiblePane();
  const int last = std::min(first + panes_.Layout() * panes_.Layout(), controller_->ChannelCount());
  for (int ch = first; ch < last; ++ch) {
    // Bit ch of ChannelMask marks a recorded channel; a single recorded channel on the page keeps
    // playback going.
    if (controller_->Source()->ChannelMask() & (1u << ch)) {
      return;
    }
  }
  controller_->Pause();
}

void MainWindowModel::PaneDoubleClicked(int pane) {
  // In 1x1 a double-click returns to the previous layout at the page saved when zooming in;
  // otherwise the clicked pane is zoomed, unless it lies past the channel count.
  if (panes_.Layout() == 1) {
    zoomed_ = false;
    panes_.SetLayout(panes_.PreviousLayout(), zoomReturnPage_);
  } else {
    if (controller_ && pane >= controller_->ChannelCount()) {
      return;
    }
    zoomReturnPage_ = panes_.FirstVisiblePane();
    panes_.SetLayout(1, pane);
    zoomed_ = true;
  }
  PauseOnEmptyPage();
}

// While playing, the panes that come into view are cleared until their channels' frames come; while
// not playing, the controller shows them the pictures at the clock.
void MainWindowModel::LayoutChanged(int n, int first) {
  PlaybackController* c = controller_.get();
  if (c && IsPlaying(c->State())) {
    const int last = std::min(first + n * n, c->ChannelCount());
    for (int i = first; i < last; ++i) {
      display::PaneModel* pane = panes_.Pane(i);
      if (pane && pane->ShowingPicture()) {
        pane->ClearPicture();
      }
    }
  }
  if (c) {
    c->SetPage(first, n);
    if (!IsPlaying(c->State())) {
      c->ShowPicturesAtClock();
    }
  }
  // Going to 1x1 with a controller sets resync threshold 5 and switches audio off; larger layouts
  // set 0 and switch audio off only when the presenter reports it on.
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
}

// ---- slider ----

void MainWindowModel::SliderReleased() {
  if (!controller_) {
    return;
  }
  // The slider position is seconds from the controller's range start.
  SeekTo(foundation::DateTime(controller_->RangeStart().Seconds() + slider_.Pos(), 0));
}

void MainWindowModel::SliderStepped(int seconds) {
  if (!controller_) {
    return;
  }
  // A step moves the thumb and then seeks exactly as a release does.
  slider_.SetPos(slider_.Pos() + seconds);
  SliderReleased();
}

bool MainWindowModel::SeekTo(const foundation::DateTime& t) {
  if (!controller_) {
    return false;
  }
  // The controller is told whether playback runs backward.
  const bool found = controller_->Seek(t, IsBackward(controller_->State()));
  // Frame times are reset so that panes are not blanked against times from before the seek.
  presenter_.ResetLastFrameTimes();
  return found;
}

void MainWindowModel::SeekToStart() {
  if (controller_) {
    SeekTo(controller_->RangeStart());
  }
}

void MainWindowModel::SeekToEnd() {
  if (controller_) {
    SeekTo(controller_->EndSeekTime());
  }
}

// Right after a seek the clock reads 0 until the first frame is presented: the thumb stays where the
// person left it until then, instead of jumping back to the start.
void MainWindowModel::FollowClock() {
  if (controller_ && controller_->PositionMs() == 0) {
    return;
  }
  // For example, a position of 1,005,500 ms with the range starting at 1000 s gives 5.
  const int64_t s = controller_ ? controller_->PositionMs() / 1000 - controller_->RangeStart().Seconds() : 0;
  if (s != slider_.Pos()) {
    slider_.SetPosIfIdle(static_cast<int>(s));
  }
}

}  // namespace orvanto::playback
