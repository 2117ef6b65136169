#pragma once
// A sound device for tests: nothing plays; the test sets the play (and write) position and can make
// the device fail or appear lost.

#include <optional>
#include <vector>

#include "media/AudioDevice.h"

namespace orvanto::media {

namespace media_test {

class FakeAudioDevice : public AudioDevice {
 public:
  using AudioDevice::AudioDevice;

  bool Play() override {
    if (lost) return false;
    playing = true;
    ++plays;
    return true;
  }
  bool Stop() override {
    if (lost) return false;
    playing = false;
    ++stops;
    return true;
  }
  bool GetStatus(bool* isPlaying) override {
    if (lost) return false;
    *isPlaying = playing;
    return true;
  }
  bool GetPositions(uint32_t* play, uint32_t* write) override {
    AudioDevice::GetPositions(play, write);
    if (writePosition) *write = *writePosition;
    return true;
  }
  bool WriteAt(uint32_t offset, std::span<const uint8_t> bytes) override {
    return !failWrites && AudioDevice::WriteAt(offset, bytes);
  }

  // The whole ring, from offset 0; the play position is kept.
  std::vector<uint8_t> Contents() {
    uint32_t play = 0;
    uint32_t write = 0;
    AudioDevice::GetPositions(&play, &write);
    std::vector<uint8_t> bytes(BufferBytes());
    SetPlayPosition(0);
    Pull(bytes);
    SetPlayPosition(play);
    return bytes;
  }

  bool playing = false;
  bool lost = false;
  bool failWrites = false;
  int plays = 0;
  int stops = 0;
  std::optional<uint32_t> writePosition;
};

}  // namespace media_test

}  // namespace orvanto::media
