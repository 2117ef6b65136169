#pragma once
// The looping ring played through SDL2's audio subsystem: SDL's callback copies from the ring at
// the play position and moves it on.

#include <memory>

#include <SDL2/SDL_audio.h>

#include "media/AudioDevice.h"

namespace orvanto::media {

class SdlAudioDevice : public AudioDevice {
 public:
  // Null when SDL has no audio driver or the default device does not open.
  static std::unique_ptr<SdlAudioDevice> Open(const AudioFormat& format, uint32_t bufferBytes);
  ~SdlAudioDevice() override;

  bool Play() override;
  bool Stop() override;
  bool GetStatus(bool* playing) override;

 private:
  SdlAudioDevice(const AudioFormat& format, uint32_t bufferBytes);
  static void SDLCALL Feed(void* device, Uint8* stream, int length);

  bool subsystemStarted_ = false;
  SDL_AudioDeviceID device_ = 0;
};

}  // namespace orvanto::media
