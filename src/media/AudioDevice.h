#pragma once
// A sound device playing one looping buffer of 16-bit PCM. The buffer is a ring of bytes; the device
// takes bytes at its play position and moves it on, wrapping at the end, while it plays. Writers put
// bytes anywhere in the ring. Only the ring and the play position are shared with the device's own
// thread; every other call comes from the owner, one at a time.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

namespace orvanto::media {

struct AudioFormat {
  int channels = 1;
  int samplesPerSecond = 8000;
  int bitsPerSample = 16;

  int BlockAlign() const { return channels * bitsPerSample / 8; }
  int BytesPerSecond() const { return BlockAlign() * samplesPerSecond; }
};

class AudioDevice {
 public:
  AudioDevice(const AudioFormat& format, uint32_t bufferBytes);
  virtual ~AudioDevice() = default;
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  const AudioFormat& Format() const { return format_; }
  uint32_t BufferBytes() const { return static_cast<uint32_t>(ring_.size()); }

  // Plays the ring in a loop from the play position.
  virtual bool Play() = 0;
  // Stops playing; the play position stays where it is.
  virtual bool Stop() = 0;
  // False when the device cannot tell (it was lost).
  virtual bool GetStatus(bool* playing) = 0;
  virtual bool SetPlayPosition(uint32_t position);
  // The play position and the position from which writing is safe (here both the play position).
  virtual bool GetPositions(uint32_t* play, uint32_t* write);
  // Copies bytes into the ring from offset on, wrapping at its end. At most the ring's size.
  virtual bool WriteAt(uint32_t offset, std::span<const uint8_t> bytes);
  // Sets count bytes from offset on to value, wrapping at the ring's end. At most the ring's size.
  virtual bool FillAt(uint32_t offset, uint32_t count, uint8_t value);

 protected:
  // Copies the bytes at the play position into out, looping over the ring, and moves the position on.
  void Pull(std::span<uint8_t> out);

 private:
  bool FitsRing(uint32_t offset, size_t count) const;

  const AudioFormat format_;
  mutable std::mutex mutex_;  // guards ring_ contents and play_
  std::vector<uint8_t> ring_;
  uint32_t play_ = 0;
};

}  // namespace orvanto::media
