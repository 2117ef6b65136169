#pragma once
// A main-window model over the manual timer, without decoding or sound, recording every presented
// frame; Run drives it as the headless player does (messages first, then a tick).

#include <memory>
#include <vector>

#include "support/GopFixture.h"
#include "media/NullAudioDevice.h"
#include "platform/HeadlessTaskQueue.h"
#include "platform/ScriptedUi.h"
#include "playback/PlaybackController.h"
#include "viewer/ViewerSession.h"

namespace orvanto::playback {

struct Shown {
  int ch;
  int32_t sec;
  int32_t usec;
  int64_t positionMs;
  PlayState state;
  bool operator<(const Shown& o) const {
    return ch != o.ch ? ch < o.ch : sec != o.sec ? sec < o.sec : usec < o.usec;
  }
  bool operator==(const Shown& o) const { return ch == o.ch && sec == o.sec && usec == o.usec; }
};

inline ViewerSession::Options HeadlessOptions() {
  ViewerSession::Options options;
  options.timerMode = foundation::TickTimer::Mode::Manual;
  options.openAudio = [](const media::AudioFormat& format, uint32_t bytes) -> std::unique_ptr<media::AudioDevice> {
    return std::make_unique<media::NullAudioDevice>(format, bytes);
  };
  return options;
}

class PlaybackHarness {
 public:
  explicit PlaybackHarness(ViewerSession::Options options = HeadlessOptions())
      : ui(loop), main(loop, ui, settings, std::move(options)) {
    main.Initialize();
    main.SetDecoding(false);
    main.SetFrameObserver([this](const stream::FrameHeader& h) {
      PlaybackController* c = main.Controller();
      shown.push_back({h.ch, h.timeSec, h.timeUsec, c->PositionMs(), c->State()});
    });
  }

  PlaybackController& Ctrl() { return *main.Controller(); }

  // Tasks, then one tick; until the timer is disarmed with nothing left to deliver.
  void Run(int maxTicks = 100000) {
    for (int i = 0; i < maxTicks; ++i) {
      loop.DeliverPending();
      if (!Ctrl().TimerArmed() && loop.PendingCount() == 0) {
        return;
      }
      Ctrl().StepTimer();
    }
  }
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) {
      loop.DeliverPending();
      Ctrl().StepTimer();
    }
  }

  platform::HeadlessTaskQueue loop;
  platform::ScriptedUi ui;
  settings::AppSettings settings;
  ViewerSession main;
  std::vector<Shown> shown;
};

// `seconds` GOPs per channel, one a second from `start`, `frames` frames 1000/frames ms apart.
inline std::vector<fixture::Gop> Recording(int channels, int32_t start, int seconds, int frames) {
  std::vector<fixture::Gop> gops;
  for (int s = 0; s < seconds; ++s) {
    for (int ch = 0; ch < channels; ++ch) {
      gops.push_back(fixture::MakeGop(static_cast<uint8_t>(ch), start + s, frames, 1000 / frames));
    }
  }
  return gops;
}

}  // namespace orvanto::playback
