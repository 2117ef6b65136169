#pragma once
// A viewer's session over the manual clock, without decoding or sound, recording every presented frame;
// Run drives it as the headless player does (messages first, then the player's commands and a tick).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/GopFixture.h"
#include "media/NullAudioDevice.h"
#include "platform/HeadlessTaskQueue.h"
#include "platform/ScriptedUi.h"
#include "viewer/ViewerSession.h"

namespace orvanto::playback {

using viewer::ViewerSession;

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
  options.clockMode = player::ClockMode::kManual;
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
    main.SetFrameObserver([this](const stream::FrameHeader& h, const PlaybackStatus& at) {
      shown.push_back({h.ch, h.timeSec, h.timeUsec, at.positionMs, at.state});
    });
  }

  player::Player& Player() { return main.Player(); }
  // The controller inside the player: on the manual clock the test's thread is the player's.
  PlaybackController& Ctrl() { return *Player().Controller(); }
  // "&File" and "&Disk" as the person asks: true when the recording opened.
  bool Open(const std::string& path) { return Opened([&] { main.OpenFile(path); }); }
  bool OpenDisk(const std::string& path, int32_t group, int32_t block, int channels) {
    return Opened([&] { main.OpenDisk(path, group, block, channels); });
  }
  // A seek (the player runs it at once): true when a recording is there.
  bool Seek(const foundation::DateTime& t) {
    main.SeekTo(t);
    return main.Status().lastSeekFound;
  }
  // Tasks, then the player's commands and one tick; until the clock stops with nothing left to do.
  void Run(int maxTicks = 100000) {
    for (int i = 0; i < maxTicks; ++i) {
      loop.DeliverPending();
      if (!Player().HasWork() && loop.PendingCount() == 0) {
        return;
      }
      Player().Step();
    }
  }
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) {
      loop.DeliverPending();
      Player().Step();
    }
  }

  template <class OpenIt>
  bool Opened(OpenIt open) {
    const uint64_t before = main.Status().recordingsOpened;
    open();
    return main.Status().recordingsOpened > before;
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
