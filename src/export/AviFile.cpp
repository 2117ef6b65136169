/*
 * Drives AviWriter for one channel's export. open checks the picture format and creates the video
 * stream, plus an audio stream when a sound format is declared. Only then does it open NAME.part,
 * since the writer takes no streams once open. writeVideo and writeAudio pass chunks to the writer
 * and turn its results into WriteResult, and close completes the file and renames it. Clear resets
 * every per-file field except failure_, so the first failure's words outlive the file.
 */
#include "export/AviFile.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include "foundation/Bitmap.h"
#include "foundation/Diagnostics.h"
#include "foundation/PartFile.h"
#include "foundation/RegularFile.h"

namespace orvanto::exporting {
namespace {

constexpr uint32_t kFormatBytes = 40;
constexpr int kMaxSide = 32767;  // the stream header's frame rectangle holds 16-bit values

bool PictureFormatFits(int width, int height, double fps) {
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide && std::isfinite(fps) && fps > 0 &&
         fps <= 1000000;
}

}  // namespace

AviFile::AviFile(AviIndexLimits limits) : limits_(limits) {}

AviFile::~AviFile() { close(); }

bool AviFile::open(const std::string& path, int channel, int width, int height, double fps,
                   const AudioFormat& audio) {
  // close runs before failure_ is cleared, so a failure from finishing an earlier file does not
  // carry over into this one.
  close();
  failure_.clear();
  channel_ = channel;
  if (path.empty()) {  // never a bare ".part" in whatever folder the process runs in
    failure_ = "no file name to write the AVI file to";
    Clear();
    return false;
  }
  if (!PictureFormatFits(width, height, fps)) {
    foundation::diag::Write("AviFile::open bad picture format %dx%d at %.3f fps\n", width, height, fps);
    Clear();
    return false;
  }
  writer_ = std::make_unique<AviWriter>(limits_);
  MainAviHeader& header = writer_->Reset();
  // Truncated: 25 fps gives 40,000 µs and 29.97 fps gives 33,366.
  header.dwMicroSecPerFrame = static_cast<uint32_t>(1000000 / fps);
  header.dwFlags = kAviHasIndex | kAviTrustChunkTypes;
  header.dwWidth = static_cast<uint32_t>(width);
  header.dwHeight = static_cast<uint32_t>(height);

  // Video is created first, so it is stream 0 with chunks "00dc", and the audio stream is stream 1
  // with "01wb".
  video_ = writer_->CreateStream(kFormatBytes);
  if (video_ == nullptr) {
    foundation::diag::Write("AviFile::open AVIFileCreateStream error : %d\n", -1);
    Clear();
    return false;
  }
  SetUpVideo(*video_, width, height, fps);
  // A sound stream of format 0 and rate 0 makes readers reject the whole file: without a declared
  // format the file has video only.
  if (audio.Declared()) {
    audio_ = writer_->CreateStream(kFormatBytes);
    if (audio_ == nullptr) {
      foundation::diag::Write("AviFile::open AVIFileCreateStream error for the sound : %d\n", -1);
      Clear();
      return false;
    }
    SetUpAudio(*audio_, audio);
  }
  const std::string part = foundation::PartPath(path);
  if (!writer_->Open(part)) {
    foundation::diag::Write("AviFile::open AVIFileOpen error %s : %d\n", part.c_str(), -1);
    Fail("create", part, writer_->Error());
    Clear();
    return false;
  }
  path_ = path;
  return true;
}

void AviFile::SetUpVideo(AviStream& video, int width, int height, double fps) {
  AviStreamHeader& h = video.Header();
  h.fccType = FourCC("vids");
  h.fccHandler = FourCC("h264");
  // dwRate over dwScale is the frame rate in steps of 1/65,536: 25 fps gives 1,638,400/65,536, and
  // 29.97 fps gives a dwRate of 1,964,113.
  h.dwScale = 65536;
  h.dwRate = static_cast<uint32_t>(fps * 65536);
  h.rcFrame[2] = static_cast<int16_t>(width);
  h.rcFrame[3] = static_cast<int16_t>(height);
  foundation::BitmapInfoHeader format;
  format.biWidth = width;
  format.biHeight = height;
  format.biBitCount = 24;
  format.biCompression = FourCC("h264");
  // Sized as an uncompressed 24-bit picture: 1920×1080 gives 6,220,800 bytes.
  format.biSizeImage = static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * 3;
  std::memcpy(video.Format().data(), &format, sizeof format);
}

void AviFile::SetUpAudio(AviStream& audio, const AudioFormat& f) {
  AviStreamHeader& h = audio.Header();
  h.fccType = FourCC("auds");
  // A 16-byte IMA block holds 2 × 16 − 7 = 25 samples, and the writer counts one tick per block.
  // With dwScale 25 the stream therefore runs at rate/25 blocks a second, which is 320 at 8,000
  // Hz.
  h.dwScale = f.blockBytes == 16 ? 25 : 1;
  h.dwRate = f.rate;
  h.dwSampleSize = f.blockBytes;
  h.dwSuggestedBufferSize = f.blockBytes == 16 ? 1024 : 0;
  WaveFormat format;
  format.wFormatTag = f.formatTag;
  format.nChannels = f.channels;
  format.nSamplesPerSec = f.rate;
  format.nBlockAlign = f.blockBytes;
  // Blocks of 3 bytes or fewer would give no positive sample count and get neither branch. With
  // 16-byte blocks at 8,000 Hz the average is 16 × 8,000 / 25 = 5,120 bytes a second.
  if (f.formatTag == kWaveFormatImaAdpcm && 2 * f.blockBytes > 7) {
    const uint32_t samplesPerBlock = 2u * f.blockBytes - 7;
    format.nAvgBytesPerSec = f.blockBytes * f.rate / samplesPerBlock;
    format.wBitsPerSample = 4;
    format.cbSize = 2;
    format.wSamplesPerBlock = static_cast<uint16_t>(samplesPerBlock);
  } else if (f.formatTag == kWaveFormatPcm) {
    format.nAvgBytesPerSec = f.blockBytes * f.rate;
    format.wBitsPerSample = 16;
  }
  std::memcpy(audio.Format().data(), &format, sizeof format);
}

AviFile::WriteResult AviFile::writeVideo(std::span<const uint8_t> data, bool key) {
  if (!isOpen()) {
    return WriteResult::kRefused;
  }
  if (!videoStarted_ && !key) {
    foundation::diag::Detail("AviFile::writeVideo not I frame\n");
    return WriteResult::kRefused;
  }
  // A key frame starts the next file when this one is nearly full, so that nothing of its GOP is lost.
  if (key && videoStarted_ && writer_->IndexOnLastEntry()) {
    foundation::diag::Write("AviFile::writeVideo index full\n");
    return WriteResult::kFull;
  }
  const auto result = writer_->WriteChunk(*video_, data, key ? AviWriter::kKeyFrame : 0);
  if (result == AviWriter::ChunkResult::kWritten) {
    // Set only after a write succeeds, so a refused or failed first key frame keeps later non-key
    // frames out.
    videoStarted_ = true;
    return WriteResult::kWritten;
  }
  if (result == AviWriter::ChunkResult::kIndexFull) {
    foundation::diag::Write("AviFile::writeVideo index full\n");
    return WriteResult::kFull;
  }
  foundation::diag::Detail("AviFile::writeVideo AVIStreamWrite : Video %d\n", static_cast<int>(result));
  Fail("write", foundation::PartPath(path_), writer_->Error());
  return WriteResult::kFailed;
}

AviFile::WriteResult AviFile::writeAudio(std::span<const uint8_t> data) {
  if (audio_ == nullptr || data.empty()) {
    return WriteResult::kRefused;
  }
  const auto result = writer_->WriteChunk(*audio_, data, AviWriter::kKeyFrame);
  if (result == AviWriter::ChunkResult::kWritten) {
    audioWritten_ = true;
    return WriteResult::kWritten;
  }
  if (result == AviWriter::ChunkResult::kIndexFull) {
    foundation::diag::Write("AviFile::writeAudio index full\n");
    return WriteResult::kFull;
  }
  foundation::diag::Write("AVI writing error : Audio 0x%x\n", static_cast<unsigned>(result));
  Fail("write", foundation::PartPath(path_), writer_->Error());
  return WriteResult::kFailed;
}

bool AviFile::close() {
  if (!isOpen()) {
    return false;
  }
  // Its result is not checked: a failed write leaves the writer failed, so writer_->Close reports
  // it.
  if (audio_ != nullptr && !audioWritten_) {
    const uint8_t silence[16] = {};
    writer_->WriteChunk(*audio_, silence, AviWriter::kKeyFrame);
  }
  const std::string part = foundation::PartPath(path_);
  // The .part is renamed only after the writer has completed it; either failure keeps the .part
  // and records the first reason.
  if (!writer_->Close()) {
    Fail("complete", part, writer_->Error());
  } else if (!foundation::CommitPartFile(path_)) {
    Fail("rename to its name", part, errno);
  }
  const bool complete = failure_.empty();
  if (!complete) {
    foundation::diag::Write("AviFile::close failed, the partial file is kept as %s\n", foundation::PartPath(path_).c_str());
  }
  // Clear leaves failure_ alone, so failure() still explains a failed close.
  Clear();
  return complete;
}

// The first failure of the file is the one that tells why.
void AviFile::Fail(const std::string& what, const std::string& part, int error) {
  if (failure_.empty()) {
    // Gives for example "cannot write 'clip.avi.part': " followed by the system's text; an error
    // of 0 adds nothing after the quoted name.
    failure_ = "cannot " + what + " '" + part + "'" + (error != 0 ? ": " + foundation::SystemError(error) : "");
  }
}

void AviFile::Clear() {
  writer_.reset();
  video_ = audio_ = nullptr;
  channel_ = -1;
  path_.clear();
  videoStarted_ = false;
  audioWritten_ = false;
}

}  // namespace orvanto::exporting
