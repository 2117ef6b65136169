#pragma once
// The main window without widgets: what the transport and layout buttons, the position slider, the
// "&File" command and the pane grid do, the controller it owns and the frame path every controller
// presents into. The Qt main window owns one and forwards its events; orvanto-cli drives one directly.
// A platform window itself, so that controllers can post 0x52C to it.

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "display/PaneGrid.h"
#include "foundation/TickTimer.h"
#include "platform/Ui.h"
#include "platform/Window.h"
#include "playback/FramePresenter.h"
#include "playback/PlaybackController.h"
#include "playback/PositionSliderModel.h"

namespace orvanto::playback {

class COrvantoFileSearchCtrl;

class MainWindowModel : public platform::Window {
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

  MainWindowModel(platform::MessageLoop& loop, platform::Ui& ui, Options options);
  ~MainWindowModel() override;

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

  // The frame path, as the controllers call it.
  void PresentFrame(const stream::FrameHeader& h, uint8_t* p);
  void InitDecoders(int width, int height) { presenter_.InitDecoders(width, height); }
  void SetAudio(bool on) { presenter_.SetAudio(on); }
  // Off: presented frames skip the frame path (headless runs that do not decode).
  void SetDecoding(bool on) { decoding_.store(on); }
  // Told of every presented frame after the frame path (playback thread).
  void SetFrameObserver(std::function<void(const stream::FrameHeader&)> observer) { frameObserver_ = std::move(observer); }
  // Given to every controller this window creates, before it opens its source.
  void SetControllerPostObserver(PlaybackController::PostObserver observer) { postObserver_ = std::move(observer); }

  display::PaneGrid& Panes() { return panes_; }
  FramePresenter& Presenter() { return presenter_; }
  PositionSliderModel& Slider() { return slider_; }
  bool ButtonVisible(int id) const;
  void ShowButton(int id, bool visible);
  PlaybackController* Controller() { return controller_.get(); }
  COrvantoFileSearchCtrl* FileController() { return fileController_; }
  int SourceKind() const { return sourceKind_; }
  int ZoomReturnPage() const { return zoomReturnPage_; }
  platform::Ui& Ui() { return ui_; }

 protected:
  intptr_t OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) override;

 private:
  intptr_t LayoutChanged(int n, int first);
  void PauseOnEmptyPage();
  void FollowClock();
  void ToggleWatermark();

  platform::Ui& ui_;
  const Options options_;
  display::PaneGrid panes_;
  FramePresenter presenter_;
  PositionSliderModel slider_;
  bool button3x3Visible_ = false;
  bool button4x4Visible_ = false;
  std::unique_ptr<PlaybackController> controller_;
  COrvantoFileSearchCtrl* fileController_ = nullptr;  // the controller when it plays files
  int zoomReturnPage_ = 0;
  int sourceKind_ = 2;
  std::atomic<bool> decoding_{true};
  std::function<void(const stream::FrameHeader&)> frameObserver_;
  PlaybackController::PostObserver postObserver_;
};

}  // namespace orvanto::playback
