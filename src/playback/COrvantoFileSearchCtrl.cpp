/*
 * Adapts the file search controller to the main window. Each play command first applies guards for
 * backup files, then runs the base command, then refreshes every pane's state text and the sound
 * switch. Open accepts either a data file with its index or a backup file. It derives the channel
 * count and grid from the channel mask or the header's maximum channel, sets the slider's range
 * and starts playing forward. Seek resets the controller while keeping its state and speed, finds
 * the block or GOP for the time, reads from there and restarts the timer. With a null main window
 * every UI step is skipped.
 */
#include "playback/COrvantoFileSearchCtrl.h"

#include <cstdio>

#include "settings/AppSettings.h"
#include "settings/StringTable.h"
#include "foundation/Diagnostics.h"
#include "playback/MainWindowModel.h"

namespace orvanto::playback {

COrvantoFileSearchCtrl::COrvantoFileSearchCtrl(platform::MessageLoop& loop, foundation::TickTimer::Mode timerMode,
                                               MainWindowModel* mainWindow)
    : CFileSearchCtrl(loop, timerMode), mainWindow_(mainWindow) {}

// The timer is stopped before the object is torn down, so no tick reaches it mid-destruction.
COrvantoFileSearchCtrl::~COrvantoFileSearchCtrl() { StopTimer(); }

// For example, playing forward at speed level 2 gives "> x4"; an unknown state gives an empty
// string.
std::string COrvantoFileSearchCtrl::StateText(int state, int speedLevel) {
  const char* text = "";
  switch (state) {
    case kSteppingBackward: text = "|<"; break;
    case kPlayingBackward: text = "<"; break;
    case kPlayingForward: text = ">"; break;
    case kStopped: text = "S"; break;
    case kPaused: text = "||"; break;
    case kSteppingForward: text = ">|"; break;
    default: break;
  }
  std::string result = text;
  if (state == kPlayingBackward || state == kPlayingForward) {
    char factor[16];
    std::snprintf(factor, sizeof factor, " x%d", 1 << speedLevel);
    result += factor;
  }
  return result;
}

std::string COrvantoFileSearchCtrl::ChannelTitle(int index) {
  char title[32];
  // The index is zero-based, so index 0 becomes "CAM-1" or "CH-1".
  std::snprintf(title, sizeof title, settings::AppSettings::Current().IsRestrictedProduct() ? "CH-%d" : "CAM-%d", index + 1);
  return title;
}

void COrvantoFileSearchCtrl::UpdateStateText() {
  if (!mainWindow_) {
    return;
  }
  const std::string text = StateText(GetState(), SpeedLevel());
  // Every one of the kChannels panes is updated, not only ChannelCount().
  for (int i = 0; i < kChannels; ++i) {
    display::PaneModel* pane = mainWindow_->Panes().Pane(i);
    pane->SetStateText(text);
    pane->Redraw();
  }
  // Sound is on only when playing forward at speed level 0 in a single-pane layout.
  mainWindow_->SetAudio(GetState() == kPlayingForward && SpeedLevel() == 0 && mainWindow_->Panes().Layout() == 1);
}

void COrvantoFileSearchCtrl::SetChannelNames() {
  if (!mainWindow_) {
    return;
  }
  for (int i = 0; i < ChannelCount(); ++i) {
    display::PaneModel* pane = mainWindow_->Panes().Pane(i);
    pane->Clear();
    pane->SetTitle(ChannelTitle(i));
  }
}

// ---- play commands: backup-file guards, the file controller's command, then the state text ----

void COrvantoFileSearchCtrl::Forward() {
  // For a backup file sitting at its first GOP with nothing queued and not stopped, playback is
  // repositioned before the base Forward.
  if (SourceKind() == kBackupFile && IsOpen() && CursorAtFirst() && Queue().Total() == 0 && GetState() != kStopped) {
    Reposition(false);
  }
  CFileSearchCtrl::Forward();
  UpdateStateText();
}

void COrvantoFileSearchCtrl::StepForward() {
  if (SourceKind() == kBackupFile && IsOpen()) {
    if (CursorAtFirst() && Queue().Total() == 0 && GetState() != kStopped) {
      Reposition(false);
    } else if (Queue().Total() == 0) {
      return;
    }
  }
  CFileSearchCtrl::StepForward();
  UpdateStateText();
}

void COrvantoFileSearchCtrl::Backward() {
  // At a backup file's first GOP with nothing queued there is nothing earlier, so the command is
  // ignored.
  if (SourceKind() == kBackupFile && IsOpen() && CursorAtFirst() && Queue().Total() == 0) {
    return;
  }
  CFileSearchCtrl::Backward();
  UpdateStateText();
}

void COrvantoFileSearchCtrl::StepBackward() {
  if (SourceKind() == kBackupFile && IsOpen() && CursorAtFirst() && Queue().Total() == 0) {
    return;
  }
  CFileSearchCtrl::StepBackward();
  UpdateStateText();
}

void COrvantoFileSearchCtrl::Stop() {
  CFileSearchCtrl::Stop();
  UpdateStateText();
}

void COrvantoFileSearchCtrl::Pause() {
  CFileSearchCtrl::Pause();
  // Pausing resets the speed to level 0, so resuming plays at x1.
  SetSpeedLevel(0);
  UpdateStateText();
}

// ---- main window ----

void COrvantoFileSearchCtrl::OnPositionChanged() {
  if (mainWindow_) {
    // The change is posted rather than handled here, so the main window handles it from its
    // message loop.
    Post(*mainWindow_, platform::msg::kPositionChanged);
  }
}

void COrvantoFileSearchCtrl::Present(const stream::FrameHeader& frame, uint8_t* payload) {
  if (mainWindow_) {
    mainWindow_->PresentFrame(frame, payload);
  }
}

void COrvantoFileSearchCtrl::ShowFailed() {
  if (mainWindow_) {
    mainWindow_->Ui().MessageBox(settings::LocalizedText(settings::kFailed, "Failed."));
  }
}

// ---- opening ----

void COrvantoFileSearchCtrl::Open(const std::string& path, const std::optional<std::string>& indexPath) {
  // Everything is stopped and closed first; on a failed open nothing stays open and a "Failed."
  // box is shown.
  Stop();
  CloseAll();
  uint32_t firstTime = 0;
  uint32_t lastTime = 0;
  int gridSize = 2;
  int blocks = 0;
  if (indexPath) {
    // For the data file pair, ReadDatGroup fills the channel mask, the time range and the block
    // count; the grid stays at 2.
    if (OpenDatPair(path, *indexPath) == -1 || ReadDatGroup(channelMask_, firstTime, lastTime, blocks) == -1) {
      ShowFailed();
      return;
    }
  } else {
    if (OpenBackupFile(path) == -1) {
      ShowFailed();
      return;
    }
    const backup::BackupFileHeader& hdr = Backup().hdr();
    hdr.print();
    channelMask_ = static_cast<uint16_t>(hdr.m_channel);
    firstTime = GopHeaders().front().start;
    lastTime = GopHeaders().back().end;
    // A maximum channel of 4 gives grid 2, 8 gives 3 and 16 gives 4; anything else falls back to
    // 2. The block count stays 0.
    gridSize = hdr.m_maxChannel == 4 ? 2 : hdr.m_maxChannel == 8 ? 3 : hdr.m_maxChannel == 16 ? 4 : 2;
  }
  SetUpChannels(gridSize);
  SetBlockCount(blocks);
  SetRangeStart(foundation::DateTime(static_cast<int32_t>(firstTime), 0));
  SetRangeEnd(foundation::DateTime(static_cast<int32_t>(lastTime), 0));
  SetCurrentBlock(0);
  SetEndOfData(false);
  if (mainWindow_) {
    PositionSliderModel& slider = mainWindow_->Slider();
    // The slider counts seconds from the first time; for example, 1000 to 4600 gives a range of 0
    // to 3600 with base time 1000.
    slider.SetRange(0, static_cast<int>(static_cast<int64_t>(lastTime) - firstTime));
    slider.SetPos(0);
    slider.SetBaseTime(static_cast<int32_t>(firstTime));
  }
  Forward();
}

void COrvantoFileSearchCtrl::SetUpChannels(int gridSize) {
  int channels = 4;
  bool show3x3 = false;
  bool show4x4 = false;
  std::vector<int> untitled;
  // Any channel bit above 7, or grid 4, selects 16 channels on a 4x4 grid; bits 4 to 7, or grid 3,
  // select 8 channels on 3x3. For example, mask 0x00F3 gives 8 channels; otherwise 4 channels on
  // 2x2.
  if ((channelMask_ & 0xFF00) != 0 || gridSize == 4) {
    show3x3 = show4x4 = true;
    gridSize = 4;
    untitled = {16, 17};
    channels = 16;
  } else if ((channelMask_ & 0x00F0) != 0 || gridSize == 3) {
    show3x3 = true;
    gridSize = 3;
    untitled = {8};
    channels = 8;
  } else {
    gridSize = 2;
  }
  SetChannelCount(channels);
  if (!mainWindow_) {
    return;
  }
  mainWindow_->ShowButton(MainWindowModel::kLayout3Button, show3x3);
  mainWindow_->ShowButton(MainWindowModel::kLayout4Button, show4x4);
  display::PaneGrid& panes = mainWindow_->Panes();
  for (int i : untitled) {
    panes.Pane(i)->SetShowTitle(false);
  }
  panes.SetChannelCount(channels);
  panes.SetSourceLayout(gridSize);
  panes.SetLayout(gridSize, 0);
}

// ---- seeking ----

bool COrvantoFileSearchCtrl::Seek(foundation::DateTime& t, bool backward) {
  if (!IsOpen()) {
    return false;
  }
  StopTimer();
  if (mainWindow_) {
    // Decoders restart at 352x240; PresentFrame re-initializes them to each frame's real size.
    mainWindow_->InitDecoders(352, 240);
  }
  const int speed = SpeedLevel();
  const int state = GetState();
  // Reset clears the state and speed, so both are saved before it and restored after.
  Reset();
  SetState(state);
  SetSpeedLevel(speed);
  SetEndOfData(false);
  SetPositionMs(int64_t{t.Seconds()} * 1000);
  SetCurrentBlock(0);
  // When no position is found, playback pauses at block 0 and false is returned.
  if (SourceKind() == kBackupFile ? !SeekBackup(t, backward) : !SeekBlock(t)) {
    SetState(kPaused);
    UpdateStateText();
    SetCurrentBlock(0);
    return false;
  }
  foundation::diag::Write("============= GOTO ==============\n");
  foundation::diag::Write("%s", t.Text(false, true).c_str());
  foundation::diag::Write("================ CUR =============\n");
  if (SourceKind() == kBackupFile) {
    GopHeaders()[GopCursor()].print();
  }
  Read(t, backward);
  StartTimer();
  // Seeking while stopped starts playing forward.
  if (state == kStopped) {
    SetState(kPlayingForward);
    UpdateStateText();
  }
  return true;
}

// The first block with GOPs whose end second is t's second or later.
bool COrvantoFileSearchCtrl::SeekBlock(const foundation::DateTime& t) {
  // The search starts at block 0, which Seek sets; blocks without GOPs are skipped, and a header
  // read error ends the search with false.
  for (; CurrentBlock() < BlockCount(); SetCurrentBlock(CurrentBlock() + 1)) {
    uint32_t count = 0;
    uint32_t end = 0;
    if (ReadDatBlockHeader(CurrentBlock(), count, end) != 0) {
      return false;
    }
    if (count != 0 && t.Seconds() <= static_cast<int32_t>(end)) {
      return true;
    }
  }
  return false;
}

// The first GOP that starts at or after t.
bool COrvantoFileSearchCtrl::SeekBackup(const foundation::DateTime& t, bool backward) {
  const auto& headers = GopHeaders();
  // A linear scan; a time after the last GOP's start finds nothing. Forward seeks reset the
  // position in milliseconds to 0, replacing the value Seek set.
  for (size_t i = 0; i < headers.size(); ++i) {
    const foundation::DateTime start(static_cast<int32_t>(headers[i].start), 0);
    if (start >= t) {
      SetGopCursor(i);
      SetLastPresentedTime(start);
      if (!backward) {
        SetPositionMs(0);
      }
      return true;
    }
  }
  return false;
}

}  // namespace orvanto::playback
