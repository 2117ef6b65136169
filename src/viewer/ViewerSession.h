#pragma once
// The main window without widgets: what the transport and layout buttons, the position slider, the
// "&File" command and the pane grid do, the player it drives and the frame presenter the player presents
// into. It is the player's view. The Qt main window owns one and forwards its events; orvanto-cli drives
// one directly.
//
// Threads: everything on the UI thread, but the PlaybackView calls, which come from the player's thread
// and hop to the UI thread where they touch its state (the slider, the buttons, the observers).

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "display/PaneGrid.h"
#include "export/ScaledBitmap.h"
#include "platform/TaskQueue.h"
#include "platform/Ui.h"
#include "playback/FramePresenter.h"
#include "playback/PlaybackView.h"
#include "player/Player.h"
#include "viewer/CommandTable.h"
#include "viewer/PositionSliderModel.h"
#include "viewer/SaveCommands.h"
#include "settings/AppSettings.h"
#include "sources/OpenRecording.h"

namespace orvanto::viewer {

class ViewerSession final : public playback::PlaybackView {
 public:
  static constexpr int kClientWidth = 800;
  static constexpr int kClientHeight = 600;

  struct Options {
    player::ClockMode clockMode = player::ClockMode::kThread;
    playback::FramePresenter::DecoderFactory makeDecoder = playback::FramePresenter::MakeH264Decoder;
    media::AudioOutput::DeviceFactory openAudio = media::AudioOutput::OpenDefaultDevice;
    // "&BMP" and "&AVI": the documents folder and the snapshot's scaled BMP (the viewer's: QImage).
    SaveCommands::Options save{DefaultDocumentsFolder(), exporting::WriteScaledBitmap, {}};
  };

  ViewerSession(platform::TaskQueue& tasks, platform::Ui& ui, const settings::AppSettings& settings, Options options);
  ~ViewerSession();

  // The initialisation of the window: audio output, 2 x 2 from pane 0, decoders at 352 x 240.
  void Initialize();

  // A button, key or menu command; false for one the main window handles itself.
  bool RunCommand(Command command);
  // The "&File" command: asks the Ui for a file, then OpenFile.
  void FileCommand();
  // Step 1 of "&File": the file dialog; nothing when cancelled.
  std::optional<std::string> ChooseFile();
  // Steps 2..7 of "&File" with the chosen path, on the player's thread. A file that cannot be opened is
  // reported and leaves the recording that plays as it was.
  void OpenFile(const std::string& path);
  // Steps 3..6 of "&Disk" once the disk dialog ended with OK: the disk at the chosen block, with the
  // channel count the dialog showed. A disk that cannot be opened is reported and changes nothing.
  void OpenDisk(const std::string& path, int32_t blkGrpNo, int32_t blkNo, int channelCount);
  // Before a dialog that may open another source: playback stops (and stays, stopped, when the dialog is
  // cancelled).
  void StopPlayback();
  void LayoutCommand(int n);
  // The next or the previous page of channels in the present layout.
  void PageCommand(bool next);
  void SliderReleased();
  // The slider moved by this many seconds from its position (the wheel), and playback with it.
  void SliderStepped(int seconds);
  // What a slider release does for the time t: seek there (backward while playing backward). While
  // playback does not play, the panes then show the pictures where it lands. The status says whether
  // anything is recorded there.
  void SeekTo(const foundation::DateTime& t);
  void SeekToStart();
  // To the start of the last GOP: the end of the recording shows.
  void SeekToEnd();
  void PaneDoubleClicked(int pane);
  // One pane fills the grid after a double-click (Escape or another double-click returns).
  bool Zoomed() const { return zoomed_; }
  // The window closes: playback stops first, and no tick runs any more.
  void Close();

  // "CAM-<n>", or "CH-<n>" for the restricted product type.
  std::string ChannelTitle(int index) const;

  // Off: presented frames skip the presenter (headless runs that do not decode).
  void SetDecoding(bool on) { decoding_.store(on); }
  // Told of every presented frame after the presenter (player's thread), with the clock as it presents.
  using FrameObserver = std::function<void(const stream::FrameHeader&, const playback::PlaybackStatus&)>;
  void SetFrameObserver(FrameObserver observer) { frameObserver_ = std::move(observer); }
  // Told on the UI thread after the session changed by itself (a new status, the slider followed the clock).
  void SetChangeObserver(std::function<void()> observer) { changeObserver_ = std::move(observer); }
  // Told on the UI thread of every file that opened as a recording, with the path the person chose.
  void SetOpenedObserver(std::function<void(const std::string&)> observer) { openedObserver_ = std::move(observer); }

  display::PaneGrid& Panes() { return panes_; }
  playback::FramePresenter& Presenter() { return presenter_; }
  SaveCommands& Save() { return save_; }
  PositionSliderModel& Slider() { return slider_; }
  player::Player& Player() { return player_; }
  player::PlayerStatus Status() const { return player_.Status(); }
  // Whether a layout's button shows (3x3 and 4x4 only for the channels); every other button shows.
  bool ButtonVisible(Command command) const;
  bool HasRecording() const { return Status().open; }
  // The open recording's name (a file name), empty without one.
  std::string RecordingName() const { return Status().recordingName; }
  // Playing forward or backward (not paused, stopped or stepping).
  bool Playing() const { return sources::IsPlaying(Status().state); }
  int ZoomReturnPage() const { return zoomReturnPage_; }
  platform::Ui& Ui() { return ui_; }

  // PlaybackView
  void ShowMessage(const sources::UserMessage& message) override;
  void ShowPlayState(const std::string& text) override;
  void SetAudio(bool on) override { presenter_.SetAudio(on); }
  bool ShowsSinglePane() const override { return panes_.Layout() == 1; }
  void RecordingOpened(const std::string& chosen) override;
  void SetUpChannels(const playback::ChannelGrid& grid) override;
  void ResetChannelPanes(int channelCount) override;
  void SetRange(const foundation::DateTime& first, const foundation::DateTime& last) override;
  void PositionChanged() override;
  void InitDecoders(int width, int height) override;
  bool PresentFrame(const stream::FrameHeader& h, uint8_t* p, bool endsGop, const playback::PlaybackStatus& status) override;
  void ShowNoVideo(int channel) override;

 private:
  void Post(player::PlayerCommand command);
  void OnUiThread(std::function<void()> task);
  void Seek(const player::command::Seek& seek);
  void LayoutChanged(int n, int first);
  void FollowClock();
  void StatusChanged();
  void ToggleWatermark();

  platform::TaskOwner owner_;
  platform::Ui& ui_;
  const settings::AppSettings& settings_;
  const Options options_;
  display::PaneGrid panes_;
  playback::FramePresenter presenter_;
  PositionSliderModel slider_;
  player::Player player_;  // after what it presents into: it stops before they go
  SaveCommands save_;
  bool button3x3Visible_ = false;
  bool button4x4Visible_ = false;
  int zoomReturnPage_ = 0;
  bool zoomed_ = false;
  uint64_t seeksAsked_ = 0;
  std::atomic<bool> decoding_{true};
  FrameObserver frameObserver_;
  std::function<void()> changeObserver_;
  std::function<void(const std::string&)> openedObserver_;
};

}  // namespace orvanto::viewer
