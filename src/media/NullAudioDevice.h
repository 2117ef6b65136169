#pragma once
// A device that plays nothing but keeps time: while it plays, the play position moves on with the
// clock at the format's byte rate, so the owner's ring arithmetic behaves as with a real device.
// Used when no sound device opens (headless machines, CI).

#include <chrono>
#include <functional>

#include "media/AudioDevice.h"

namespace orvanto::media {

class NullAudioDevice : public AudioDevice {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  NullAudioDevice(const AudioFormat& format, uint32_t bufferBytes, Clock clock = std::chrono::steady_clock::now);

  bool Play() override;
  bool Stop() override;
  bool GetStatus(bool* playing) override;
  bool SetPlayPosition(uint32_t position) override;
  bool GetPositions(uint32_t* play, uint32_t* write) override;

 private:
  uint32_t Position() const;

  Clock clock_;
  bool playing_ = false;
  uint32_t startPosition_ = 0;  // play position when the clock started
  std::chrono::steady_clock::time_point start_;
};

}  // namespace orvanto::media
