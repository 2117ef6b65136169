#pragma once
// Streaming sound output: a looping two-second ring on a sound device, into which decoded samples
// are written at a write cursor of the output's own. The play position is not consulted when writing:
// samples written faster than they play overwrite unplayed ones, and samples written too slowly let
// the loop replay old ones.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "media/AudioDevice.h"

namespace orvanto::media {

class AudioOutput {
 public:
  // Opens a device playing a ring of bufferBytes in the format; null when none can.
  using DeviceFactory = std::function<std::unique_ptr<AudioDevice>(const AudioFormat&, uint32_t bufferBytes)>;

  // The SDL2 device, or a NullAudioDevice that keeps time when no sound device opens.
  static std::unique_ptr<AudioDevice> OpenDefaultDevice(const AudioFormat& format, uint32_t bufferBytes);

  explicit AudioOutput(DeviceFactory openDevice = OpenDefaultDevice);
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  // Replaces the device and ring with new ones for 16-bit samples. An odd channel count above 1 is
  // raised to the next even one. False for a negative count or one of 10 or more (the current ring
  // stays), and when no ring could be made (then there is none).
  bool Configure(int channels, int samplesPerSecond);
  // Plays the ring in a loop from its play position. False without a ring.
  bool Start();
  // Stops, and moves the play position and the write cursor to 0. False without a ring.
  bool Stop();
  // Restarts the ring from 0 with a quarter of its free space (whole blocks) of silence ahead of the
  // play position, playing again if it was playing.
  void Refill();
  // Writes count bytes of 16-bit samples; with amplify every whole sample is first multiplied by 10
  // in place and limited to -16384..16383.
  bool Play(unsigned char* samples, int count, bool amplify);
  // Writes count bytes at the write cursor and moves it on; false (nothing written) without a ring or
  // when count is not 1..ring size.
  bool Write(const unsigned char* bytes, int count);
  bool WriteSilence(int count);
  // Bytes from the write cursor up to the play position; the whole ring when everything is at 0.
  int FreeSpace();
  // The rate of the last Configure that got past its channel checks; 0 before.
  int SampleRate() const;

 private:
  bool WriteLocked(const unsigned char* bytes, int count);  // null bytes: silence
  int FreeSpaceLocked();

  const DeviceFactory openDevice_;
  mutable std::mutex mutex_;  // guards everything below
  std::unique_ptr<AudioDevice> device_;
  uint32_t writeCursor_ = 0;
  int sampleRate_ = 0;
};

}  // namespace orvanto::media
