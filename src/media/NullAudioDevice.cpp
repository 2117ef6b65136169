/*
 * Derives the play position from the clock: startPosition_ plus the bytes elapsed since start_,
 * wrapped by the buffer size. Stop freezes that value and Play restarts the clock from it.
 */
#include "media/NullAudioDevice.h"

#include <algorithm>
#include <cmath>

namespace orvanto::media {

NullAudioDevice::NullAudioDevice(const AudioFormat& format, uint32_t bufferBytes, Clock clock)
    : AudioDevice(format, bufferBytes), clock_(std::move(clock)) {}

uint32_t NullAudioDevice::Position() const {
  if (!playing_ || BufferBytes() == 0) return startPosition_;
  const std::chrono::duration<double> elapsed = clock_() - start_;
  // Whole sample frames elapsed: 0.5 s at 16,000 samples/s with a block align of 2 gives 8,000
  // blocks, so 16,000 bytes are added before wrapping.
  const double blocks = std::floor(elapsed.count() * Format().samplesPerSecond);
  const auto played = static_cast<uint64_t>(std::max(blocks, 0.0)) * static_cast<uint64_t>(Format().BlockAlign());
  return static_cast<uint32_t>((startPosition_ + played) % BufferBytes());
}

bool NullAudioDevice::Play() {
  if (!playing_) {
    start_ = clock_();
    playing_ = true;
  }
  return true;
}

bool NullAudioDevice::Stop() {
  // Position is frozen while playing_ is still true, so Play continues from here.
  startPosition_ = Position();
  playing_ = false;
  return true;
}

bool NullAudioDevice::GetStatus(bool* playing) {
  *playing = playing_;
  return true;
}

bool NullAudioDevice::SetPlayPosition(uint32_t position) {
  // Positions outside the ring are refused. start_ restarts so elapsed time counts from the new
  // position.
  if (position >= BufferBytes()) return false;
  startPosition_ = position;
  start_ = clock_();
  return true;
}

bool NullAudioDevice::GetPositions(uint32_t* play, uint32_t* write) {
  *play = *write = Position();
  return true;
}

}  // namespace orvanto::media
