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
#include "foundation/TickTimer.h"
#include "platform/TaskQueue.h"
#include "platform/Ui.h"
#include "playback/FramePresenter.h"
#include "playback/PlaybackController.h"
#include "playback/PlaybackView.h"
#include "playback/PositionSliderModel.h"
#include "settings/AppSettings.h"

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
  };

  MainWindowModel(platform::TaskQueue& tasks, platform::Ui& ui, const settings::AppSettings& settings, Options options);
  ~MainWindowModel();

  // The initialisation of the window: audio output, 2 x 2 from pane 0, decoders at 352 x 240.
  void Initialize();

  // A button or menu command by id; false for an id this model does not handle.
  bool Command(int id);
  // The "&File" command: asks the Ui for a file, then OpenFile.
  void FileCommand();
  // Steps 2..7 of "&File" with the chosen path.
  void OpenFile(const std::string& path);
  // What "&File" opens for a chosen path: the backup file itself (no index path), or the `.dat` and
  // `.idx` pair of its stem.
  struct OpenPaths {
    std::string path;
    std::optional<std::string> indexPath;
  };
  static OpenPaths PathsToOpen(const std::string& chosen);
  void LayoutCommand(int n);
  void SliderReleased();
  // What a slider release does for the time t: seek there (backward while playing backward).
  void SeekTo(const foundation::DateTime& t);
  void PaneDoubleClicked(int pane);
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
  PositionSliderModel& Slider() { return slider_; }
  bool ButtonVisible(int id) const;
  PlaybackController* Controller() { return controller_.get(); }
  const PlaybackController* Controller() const { return controller_.get(); }
  int SourceKind() const { return sourceKind_; }
  // The path "&File" opened last (empty before).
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
  void PresentFrame(const stream::FrameHeader& h, uint8_t* p) override;

 private:
  void OpenSource(std::unique_ptr<RecordingSource> source);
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
  bool button3x3Visible_ = false;
  bool button4x4Visible_ = false;
  std::unique_ptr<PlaybackController> controller_;
  int zoomReturnPage_ = 0;
  int sourceKind_ = static_cast<int>(GopImageKind::kBackupFile);
  std::string sourcePath_;
  std::atomic<bool> decoding_{true};
  std::function<void(const stream::FrameHeader&)> frameObserver_;
  PlaybackController::EventObserver eventObserver_;
  std::function<void()> changeObserver_;
};

}  // namespace orvanto::playback
