/*
 * Keeps a byte ring and a play position under one mutex. Writers copy or fill bytes at any offset,
 * wrapping at the ring's end, and Pull, called by a derived device, copies bytes from the play
 * position and moves it on. Each offset must lie inside the ring, and no count may exceed the
 * ring's size.
 */
#include "media/AudioDevice.h"

#include <algorithm>
#include <cstring>

namespace orvanto::media {

AudioDevice::AudioDevice(const AudioFormat& format, uint32_t bufferBytes)
    : format_(format), ring_(bufferBytes, 0) {}

bool AudioDevice::SetPlayPosition(uint32_t position) {
  std::lock_guard lock(mutex_);
  // Valid positions are 0 to size - 1; a position equal to the size is refused as well.
  if (position >= ring_.size()) return false;
  play_ = position;
  return true;
}

bool AudioDevice::GetPositions(uint32_t* play, uint32_t* write) {
  std::lock_guard lock(mutex_);
  *play = play_;
  *write = play_;
  return true;
}

// offset < size keeps size - offset positive, and count <= size means a write wraps at most once,
// so the wrapped part ends at or before offset.
bool AudioDevice::FitsRing(uint32_t offset, size_t count) const {
  return offset < ring_.size() && count <= ring_.size();
}

bool AudioDevice::WriteAt(uint32_t offset, std::span<const uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  if (!FitsRing(offset, bytes.size())) return false;
  // Ring of 100, offset 90, 25 bytes: 10 go to 90..99 and 15 go to 0..14; when nothing wraps, the
  // second copy has 0 bytes.
  const size_t first = std::min(bytes.size(), ring_.size() - offset);
  std::memcpy(ring_.data() + offset, bytes.data(), first);
  std::memcpy(ring_.data(), bytes.data() + first, bytes.size() - first);
  return true;
}

bool AudioDevice::FillAt(uint32_t offset, uint32_t count, uint8_t value) {
  std::lock_guard lock(mutex_);
  if (!FitsRing(offset, count)) return false;
  const size_t first = std::min<size_t>(count, ring_.size() - offset);
  std::memset(ring_.data() + offset, value, first);
  std::memset(ring_.data(), value, count - first);
  return true;
}

void AudioDevice::Pull(std::span<uint8_t> out) {
  std::lock_guard lock(mutex_);
  // An empty ring would make the modulo below divide by zero, and the loop would never end.
  if (ring_.empty()) return;
  size_t done = 0;
  while (done < out.size()) {
    // out may be larger than the ring, in which case it receives the ring's bytes repeated.
    const size_t piece = std::min(out.size() - done, ring_.size() - play_);
    std::memcpy(out.data() + done, ring_.data() + play_, piece);
    done += piece;
    play_ = static_cast<uint32_t>((play_ + piece) % ring_.size());
  }
}

}  // namespace orvanto::media
