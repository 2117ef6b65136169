#pragma once
// The main window without widgets: what the transport and layout buttons, the position slider, the
// "&File" command and the pane grid do, the controller it owns and the frame presenter every controller
// presents into. It is the controllers' view. The Qt main window owns one and forwards its events;
// orvanto-cli drives one directly.
//
// Threads: everything on the UI thread, but the PlaybackView calls the controller makes from its tick
// (PresentFrame, PositionChanged, ShowMessage, ShowPlayState, SetAudio), which hop where they must.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "display/PaneGrid.h"
#include "export/ScaledBitmap.h"
#include "foundation/TickTimer.h"
#include "platform/TaskQueue.h"
#include "platform/Ui.h"
#include "playback/FramePresenter.h"
#include "playback/PlaybackController.h"
#include "playback/PlaybackView.h"
#include "playback/PositionSliderModel.h"
#include "playback/SaveCommands.h"
#include "settings/AppSettings.h"
#include "sources/OpenRecording.h"

namespace orvanto::playback {

class MainWindowModel final : public PlaybackView {
 public:
  // Button and command ids of the main window.
  enum Id : int {
    kStepBackwardButton = 1002,
    kBackwardButton = 1003,
    kPauseButton = 1004,
    kForwardButton = 1005,
    kStepForwardButton = 1006,
    kLayout1Button = 1007,
    kLayout2Button = 1008,
    kStopButton = 1011,
    kLayout3Button = 1012,
    kLayout4Button = 1013,
    kBmpCommand = 32775,
    kAviCommand = 32776,
    kFileCommand = 32788,
    kWatermarkCommand = 32803,
    kDeinterlaceCommand = 32804,
  };
  static constexpr int kClientWidth = 800;
  static constexpr int kClientHeight = 600;

  struct Options {
    foundation::TickTimer::Mode timerMode = foundation::TickTimer::Mode::Thread;
    FramePresenter::DecoderFactory makeDecoder = FramePresenter::MakeH264Decoder;
    media::AudioOutput::DeviceFactory openAudio = media::AudioOutput::OpenDefaultDevice;
    // "&BMP" and "&AVI": the documents folder and the snapshot's scaled BMP (the viewer's: QImage).
    SaveCommands::Options save{DefaultDocumentsFolder(), exporting::WriteScaledBitmap, {}};
  };

  MainWindowModel(platform::TaskQueue& tasks, platform::Ui& ui, const settings::AppSettings& settings, Options options);
  ~MainWindowModel();

  // The initialisation of the window: audio output, 2 x 2 from pane 0, decoders at 352 x 240.
  void Initialize();

  // A button or menu command by id; false for an id this model does not handle.
  bool Command(int id);
  // The "&File" command: asks the Ui for a file, then OpenFile.
  void FileCommand();
  // Step 1 of "&File": the file dialog; nothing when cancelled.
  std::optional<std::string> ChooseFile();
  // Steps 2..7 of "&File" with the chosen path. A file that cannot be opened is reported and leaves
  // the recording that plays as it was; true when the file opened.
  bool OpenFile(const std::string& path);
  // Steps 3..6 of "&Disk" once the disk dialog ended with OK: the disk at the chosen block, with the
  // channel count the dialog showed. A disk that cannot be opened is reported and changes nothing.
  bool OpenDisk(const std::string& path, int32_t blkGrpNo, int32_t blkNo, int channelCount);
  // Before a dialog that may open another source: the playing controller stops (and stays, stopped,
  // when the dialog is cancelled).
  void StopPlayback();
  void LayoutCommand(int n);
  // The next or the previous page of channels in the present layout.
  void PageCommand(bool next);
  void SliderReleased();
  // The slider moved by this many seconds from its position (the wheel), and playback with it.
  void SliderStepped(int seconds);
  // What a slider release does for the time t: seek there (backward while playing backward). While
  // playback does not play, the panes then show the pictures where it lands. False when nothing is
  // recorded there.
  bool SeekTo(const foundation::DateTime& t);
  void SeekToStart();
  // To the start of the last GOP: the end of the recording shows.
  void SeekToEnd();
  void PaneDoubleClicked(int pane);
  // One pane fills the grid after a double-click (Escape or another double-click returns).
  bool Zoomed() const { return zoomed_; }
  // The window closes: the controller stops first.
  void Close();

  // "CAM-<n>", or "CH-<n>" for the restricted product type.
  std::string ChannelTitle(int index) const;

  // Off: presented frames skip the presenter (headless runs that do not decode).
  void SetDecoding(bool on) { decoding_.store(on); }
  // Told of every presented frame after the presenter (tick thread).
  void SetFrameObserver(std::function<void(const stream::FrameHeader&)> observer) { frameObserver_ = std::move(observer); }
  // Given to every controller this window creates, before it opens its source.
  void SetControllerEventObserver(PlaybackController::EventObserver observer) { eventObserver_ = std::move(observer); }
  // Told on the UI thread after the model changed by itself (the slider followed the clock).
  void SetChangeObserver(std::function<void()> observer) { changeObserver_ = std::move(observer); }

  display::PaneGrid& Panes() { return panes_; }
  FramePresenter& Presenter() { return presenter_; }
  SaveCommands& Save() { return save_; }
  PositionSliderModel& Slider() { return slider_; }
  bool ButtonVisible(int id) const;
  PlaybackController* Controller() { return controller_.get(); }
  const PlaybackController* Controller() const { return controller_.get(); }
  bool HasRecording() const { return controller_ && controller_->IsOpen(); }
  // The open recording's name (a file name), empty without one.
  std::string RecordingName() const;
  // Playing forward or backward (not paused, stopped or stepping).
  bool Playing() const { return controller_ && IsPlaying(controller_->State()); }
  int SourceKind() const { return sourceKind_; }
  // Where the open recording was opened from: a file (a .dat of a pair) or a disk (empty before).
  const std::string& SourcePath() const { return sourcePath_; }
  int ZoomReturnPage() const { return zoomReturnPage_; }
  platform::Ui& Ui() { return ui_; }

  // PlaybackView
  void ShowMessage(const UserMessage& message) override;
  void ShowPlayState(const std::string& text) override;
  void SetAudio(bool on) override { presenter_.SetAudio(on); }
  bool ShowsSinglePane() const override { return panes_.Layout() == 1; }
  void SetUpChannels(const ChannelGrid& grid) override;
  void ResetChannelPanes(int channelCount) override;
  void SetRange(const foundation::DateTime& first, const foundation::DateTime& last) override;
  void PositionChanged() override;
  void InitDecoders(int width, int height) override { presenter_.InitDecoders(width, height); }
  bool PresentFrame(const stream::FrameHeader& h, uint8_t* p, bool endsGop) override;
  void ShowNoVideo(int channel) override;

 private:
  // Shows an opened source in a new controller in place of the present one; a refusal is reported and
  // changes nothing. True when it opened.
  bool OpenSource(sources::Opening opening);
  // Tells the person why a recording was refused; true when it opened.
  bool OpenOrReport(const sources::Opening& opening);
  void SwitchTo(std::unique_ptr<RecordingSource> source, const OpenedRecording& opened);
  void ResetAllPanes();
  void LayoutChanged(int n, int first);
  void PauseOnEmptyPage();
  void FollowClock();
  void ToggleWatermark();

  platform::TaskOwner owner_;
  platform::Ui& ui_;
  const settings::AppSettings& settings_;
  const Options options_;
  display::PaneGrid panes_;
  FramePresenter presenter_;
  PositionSliderModel slider_;
  SaveCommands save_;
  bool button3x3Visible_ = false;
  bool button4x4Visible_ = false;
  std::unique_ptr<PlaybackController> controller_;
  int zoomReturnPage_ = 0;
  bool zoomed_ = false;
  int sourceKind_ = static_cast<int>(GopImageKind::kBackupFile);
  std::string sourcePath_;
  std::atomic<bool> decoding_{true};
  std::function<void(const stream::FrameHeader&)> frameObserver_;
  PlaybackController::EventObserver eventObserver_;
  std::function<void()> changeObserver_;
};

}  // namespace orvanto::playback
