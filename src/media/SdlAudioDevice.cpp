#include "media/SdlAudioDevice.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>

#include <mutex>

#include "foundation/Diagnostics.h"

namespace orvanto::media {

namespace {

// SDL's dummy driver keeps the right rate only with power-of-two buffers; about 20 ms of samples.
Uint16 CallbackSamples(int samplesPerSecond) {
  Uint16 samples = 64;
  while (samples < 4096 && samples < samplesPerSecond / 50) samples = static_cast<Uint16>(samples * 2);
  return samples;
}

// ALSA writes each error of a failed open to standard error, some sixteen lines without a sound card:
// its library (the one SDL loads) is told to keep them; the one line that matters goes to the log.
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsaOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);  // kept loaded, as SDL keeps it
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto* set = alsa ? reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")) : nullptr) {
      set(&IgnoreAlsaError);
    }
  });
}

void SayNoDeviceOnce() {
  static std::once_flag once;
  std::call_once(once, [] { foundation::diag::Write("SdlAudioDevice::Open no sound device, playing without sound: %s\n", SDL_GetError()); });
}

}  // namespace

SdlAudioDevice::SdlAudioDevice(const AudioFormat& format, uint32_t bufferBytes)
    : AudioDevice(format, bufferBytes) {}

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::Open(const AudioFormat& format, uint32_t bufferBytes) {
  std::unique_ptr<SdlAudioDevice> device(new SdlAudioDevice(format, bufferBytes));
  // SDL would take SIGINT and SIGTERM for itself, and the program would no longer end on them.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  QuietAlsaOnce();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    SayNoDeviceOnce();
    return nullptr;
  }
  device->subsystemStarted_ = true;

  SDL_AudioSpec wanted{};
  wanted.freq = format.samplesPerSecond;
  wanted.format = AUDIO_S16LSB;
  wanted.channels = static_cast<Uint8>(format.channels);
  wanted.samples = CallbackSamples(format.samplesPerSecond);
  wanted.callback = &SdlAudioDevice::Feed;
  wanted.userdata = device.get();
  // No allowed changes: SDL converts to whatever the hardware wants. The device opens paused.
  device->device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
  if (device->device_ == 0) {
    SayNoDeviceOnce();
    return nullptr;
  }
  return device;
}

SdlAudioDevice::~SdlAudioDevice() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);  // waits for a running callback
  if (subsystemStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SDLCALL SdlAudioDevice::Feed(void* device, Uint8* stream, int length) {
  static_cast<SdlAudioDevice*>(device)->Pull(std::span<uint8_t>(stream, static_cast<size_t>(length)));
}

bool SdlAudioDevice::Play() {
  if (SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED) return false;
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

bool SdlAudioDevice::Stop() {
  if (SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED) return false;
  SDL_PauseAudioDevice(device_, 1);
  return true;
}

// A device that was unplugged reports "stopped" for good; the output's next Configure opens a new one.
bool SdlAudioDevice::GetStatus(bool* playing) {
  const SDL_AudioStatus status = SDL_GetAudioDeviceStatus(device_);
  if (status == SDL_AUDIO_STOPPED) return false;
  *playing = status == SDL_AUDIO_PLAYING;
  return true;
}

}  // namespace orvanto::media
