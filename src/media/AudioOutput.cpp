/*
 * Owns one AudioDevice at a time, opened through the factory on Configure, and writes into its
 * ring at writeCursor_, which wraps at the ring's size. Every public call takes mutex_, and the
 * Locked helpers assume it is held, so Refill and Play can combine several steps without releasing
 * it. Stop and Refill set both the device's play position and the cursor to 0, keeping them in
 * step. FreeSpace measures the distance from the cursor forward to the play position.
 */
#include "media/AudioOutput.h"

#include <algorithm>
#include <cstring>

#include "media/NullAudioDevice.h"
#include "media/SdlAudioDevice.h"

namespace orvanto::media {

namespace {

constexpr int kMaxChannels = 9;
// Largest ring: 9 channels become 10, so 10 * 2 bytes * 200000 * 2 s = 8,000,000 bytes.
constexpr int kMaxSamplesPerSecond = 200000;  // keeps the ring's size well inside 32 bits
constexpr int kBufferSeconds = 2;
constexpr int kAmplification = 10;
constexpr int kAmplifiedMin = -16384;
constexpr int kAmplifiedMax = 16383;

// Each whole int16 is read with memcpy, since the bytes may be unaligned, in host byte order, and
// is multiplied as an int, so nothing overflows before the clamp: 2000 becomes 16383 and -500
// becomes -5000. An odd last byte is left as it is.
void Amplify(unsigned char* samples, int count) {
  for (int i = 0; i + 1 < count; i += 2) {
    int16_t sample;
    std::memcpy(&sample, samples + i, sizeof sample);
    sample = static_cast<int16_t>(std::clamp(sample * kAmplification, kAmplifiedMin, kAmplifiedMax));
    std::memcpy(samples + i, &sample, sizeof sample);
  }
}

}  // namespace

std::unique_ptr<AudioDevice> AudioOutput::OpenDefaultDevice(const AudioFormat& format, uint32_t bufferBytes) {
  if (auto device = SdlAudioDevice::Open(format, bufferBytes)) return device;
  return std::make_unique<NullAudioDevice>(format, bufferBytes);
}

AudioOutput::AudioOutput(DeviceFactory openDevice) : openDevice_(std::move(openDevice)) {}

AudioOutput::~AudioOutput() { Stop(); }

bool AudioOutput::Configure(int channels, int samplesPerSecond) {
  if (channels < 0 || channels > kMaxChannels) return false;
  AudioFormat format;
  // 3 channels become 4 and 1 stays 1; a count of 0 passes here but is refused below, after the
  // old device is gone.
  format.channels = channels > 1 && channels % 2 == 1 ? channels + 1 : channels;
  format.samplesPerSecond = samplesPerSecond;
  format.bitsPerSample = 16;

  std::lock_guard lock(mutex_);
  // The old device goes first, so a lost device is replaced by a freshly opened one.
  device_.reset();
  writeCursor_ = 0;
  sampleRate_ = samplesPerSecond;
  if (format.channels == 0 || samplesPerSecond <= 0 || samplesPerSecond > kMaxSamplesPerSecond) return false;
  // Two seconds of the format: 2 channels at 8000 Hz give 4 * 8000 * 2 = 64000 bytes.
  device_ = openDevice_(format, static_cast<uint32_t>(kBufferSeconds * format.BytesPerSecond()));
  return device_ != nullptr;
}

bool AudioOutput::Start() {
  std::lock_guard lock(mutex_);
  return device_ && device_->Play();
}

bool AudioOutput::Stop() {
  std::lock_guard lock(mutex_);
  if (!device_) return false;
  const bool stopped = device_->Stop();
  // The positions are reset whether or not the device stopped, so the next write starts at 0
  // together with the play position.
  device_->SetPlayPosition(0);
  writeCursor_ = 0;
  return stopped;
}

void AudioOutput::Refill() {
  std::lock_guard lock(mutex_);
  bool playing = false;
  if (!device_ || !device_->GetStatus(&playing)) return;
  // Stopping first keeps the device from pulling bytes while the position and the silence are
  // rewritten.
  if (playing) device_->Stop();
  device_->SetPlayPosition(0);
  writeCursor_ = 0;
  const int blockAlign = device_->Format().BlockAlign();
  // With the device reporting both positions at 0, the free space is the whole ring: a 32000-byte
  // ring with 2-byte blocks gets 8000 bytes of silence, and the cursor moves to 8000.
  const int silence = FreeSpaceLocked() / 4 / blockAlign * blockAlign;
  WriteLocked(nullptr, silence);
  if (playing) device_->Play();
}

bool AudioOutput::Play(unsigned char* samples, int count, bool amplify) {
  std::lock_guard lock(mutex_);
  if (!device_ || !samples) return false;
  if (amplify) Amplify(samples, count);
  return WriteLocked(samples, count);
}

bool AudioOutput::Write(const unsigned char* bytes, int count) {
  std::lock_guard lock(mutex_);
  return bytes && WriteLocked(bytes, count);
}

bool AudioOutput::WriteSilence(int count) {
  std::lock_guard lock(mutex_);
  return WriteLocked(nullptr, count);
}

bool AudioOutput::WriteLocked(const unsigned char* bytes, int count) {
  // count must be 1 to ring size; because the cursor is always below the size, the device's own
  // range checks then hold too.
  if (!device_ || count <= 0 || static_cast<uint32_t>(count) > device_->BufferBytes()) return false;
  const auto size = static_cast<uint32_t>(count);
  const bool written = bytes ? device_->WriteAt(writeCursor_, {bytes, size})
                             : device_->FillAt(writeCursor_, size, 0);  // 16-bit silence
  if (!written) return false;
  // Ring of 32000, cursor at 31000, 2000 bytes written: the cursor wraps to 1000.
  writeCursor_ = (writeCursor_ + size) % device_->BufferBytes();
  return true;
}

int AudioOutput::FreeSpace() {
  std::lock_guard lock(mutex_);
  return FreeSpaceLocked();
}

int AudioOutput::FreeSpaceLocked() {
  uint32_t play = 0;
  uint32_t write = 0;
  if (!device_ || !device_->GetPositions(&play, &write)) return 0;
  // Without this case, a cursor equal to the play position would count as 0 free bytes.
  if (writeCursor_ == 0 && play == 0 && write == 0) return static_cast<int>(device_->BufferBytes());
  // Ring of 32000, play at 1000, cursor at 5000: 1000 - 5000 + 32000 = 28000. Otherwise equal
  // positions give 0. The device's write position is used only in the all-zero test above.
  const int64_t free = static_cast<int64_t>(play) - writeCursor_ + (play < writeCursor_ ? device_->BufferBytes() : 0);
  return static_cast<int>(free);
}

int AudioOutput::SampleRate() const {
  std::lock_guard lock(mutex_);
  return sampleRate_;
}

}  // namespace orvanto::media
