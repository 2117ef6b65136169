#include "viewer/AviExport.h"

#include "codec/G726Decoder.h"
#include "codec/ImaAdpcm.h"
#include "export/ExportFormats.h"
#include "stream/FrameRate.h"
#include "foundation/Diagnostics.h"

namespace orvanto::viewer {

AviExport::AviExport(display::PaneGrid& panes, exporting::AviIndexLimits limits) : panes_(panes), file_(limits) {}

AviExport::~AviExport() { Stop(); }

void AviExport::SetFailureObserver(FailureObserver observer) {
  std::lock_guard lock(mutex_);
  failureObserver_ = std::move(observer);
}

std::vector<AviExport::FileRecord> AviExport::Files() const {
  std::lock_guard lock(mutex_);
  return files_;
}

std::string AviExport::Failure() const {
  std::lock_guard lock(mutex_);
  return file_.failure();
}

bool AviExport::Start(int paneIndex, Namer namer) {
  std::lock_guard lock(mutex_);
  if (Running() || !panes_.Pane(paneIndex) || !namer) {
    return false;
  }
  namer_ = std::move(namer);
  files_.clear();
  if (!OpenLocked(paneIndex, 0)) {
    return false;
  }
  exportedPane_ = paneIndex;
  SetExportedPane(paneIndex);
  return true;
}

bool AviExport::Stop() {
  std::lock_guard lock(mutex_);
  if (!Running()) {
    return false;
  }
  SetExportedPane(-1);
  return CloseLocked();
}

// The pane that is exported says so ("REC").
void AviExport::SetExportedPane(int paneIndex) {
  if (display::PaneModel* pane = panes_.Pane(pane_.exchange(paneIndex))) {
    pane->SetExporting(false);
  }
  if (display::PaneModel* pane = panes_.Pane(paneIndex)) {
    pane->SetExporting(true);
  }
}

// The file takes the pane's picture size, its rate code's frame rate and its stream code's sound.
bool AviExport::OpenLocked(int paneIndex, int index) {
  const display::PaneModel& pane = *panes_.Pane(paneIndex);
  const display::PictureDescription d = pane.Description();
  const uint16_t streamCode = pane.StreamCode();
  const std::string path = DistinctPath(namer_(pane, index), index);
  const exporting::AudioFormat sound = exporting::AudioFormatForStreamCode(streamCode);
  if (!file_.open(path, paneIndex, d.width, d.height, stream::FramesPerSecond(d.ips), sound)) {
    return false;
  }
  files_.push_back({path});
  fileFamily_ = media::FamilyOf(streamCode);
  fileSoundRate_ = sound.rate;
  soundPlaced_ = false;
  return true;
}

std::string AviExport::DistinctPath(std::string path, int index) const {
  if (path.empty() && !files_.empty()) {
    path = files_.front().path;
  }
  const auto used = [this](const std::string& candidate) {
    for (const FileRecord& file : files_) {
      if (file.path == candidate) return true;
    }
    return false;
  };
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  const size_t cut = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? dot : path.size();
  std::string candidate = path;
  for (int n = index + 1; used(candidate); ++n) {
    candidate = path.substr(0, cut) + "_" + std::to_string(n) + path.substr(cut);
  }
  return candidate;
}

bool AviExport::CloseLocked() {
  const bool complete = file_.close();
  if (!files_.empty()) {
    files_.back().complete = complete;
  }
  return complete;
}

bool AviExport::FailLocked() {
  const bool running = Running();
  SetExportedPane(-1);
  if (file_.isOpen()) {
    CloseLocked();  // the failed file keeps its .part name
  }
  return running;
}

// The current file is completed and the next one started in the pane's format as it is now.
bool AviExport::NextFileLocked() {
  if (!CloseLocked() || !OpenLocked(exportedPane_, static_cast<int>(files_.size()))) {
    foundation::diag::Write("AviExport::NextFile the export of channel %d ends\n", exportedPane_);
    return false;
  }
  return true;
}

AviExport::Result AviExport::WriteVideoLocked(const playback::PresentedFrame& frame) {
  const Result result = file_.writeVideo(frame.video, frame.keyFrame);
  if (result == Result::kWritten && ++files_.back().frames == 1) {
    firstPictureUs_ = int64_t{frame.header.timeSec} * 1000000 + frame.header.timeUsec;
  }
  return result;
}

AviExport::Result AviExport::WriteChunkLocked(std::span<const uint8_t> chunk) {
  const Result result = file_.writeAudio(chunk);
  if (result == Result::kWritten) {
    ++files_.back().audioChunks;
  }
  return result;
}

// Codec 5: 128 decoded samples (256 bytes) per block; codec 0/2: the 16-byte blocks as they are. Sound
// of the other family than the file's audio stream is left out.
AviExport::Result AviExport::WriteSoundLocked(const playback::PresentedFrame& frame) {
  const media::StreamFamily family = media::FamilyOf(frame.header.codec);
  if (frame.sound.empty() || family != fileFamily_) {
    return Result::kWritten;
  }
  std::span<const uint8_t> chunks = frame.sound;
  size_t chunkBytes = codec::ImaAdpcm::kBlockBytes;
  if (family == media::StreamFamily::kPlain) {
    samples_.clear();
    sound_.Decode(frame.header, frame.sound, samples_);
    chunks = {reinterpret_cast<const uint8_t*>(samples_.data()), samples_.size() * sizeof(int16_t)};
    chunkBytes = codec::G726Decoder::kBlockSamples * sizeof(int16_t);
  }
  const size_t chunkSamples = family == media::StreamFamily::kPlain ? chunkBytes / sizeof(int16_t)
                                                                    : size_t{codec::ImaAdpcm::kBlockSamples};
  Result result = soundPlaced_ ? Result::kWritten : PlaceFirstSoundLocked(frame, chunks, chunkBytes, chunkSamples);
  for (size_t at = 0; result == Result::kWritten && at + chunkBytes <= chunks.size(); at += chunkBytes) {
    result = WriteChunkLocked(chunks.subspan(at, chunkBytes));
  }
  return result == Result::kRefused ? Result::kWritten : result;
}

// The audio stream's time runs from the file's first picture: the first sound is moved to its place
// by whole chunks. An AVI counts frames, not times, so only a first sound near the first picture is
// moved (one that comes later, after fast or paused playback, just starts the sound).
AviExport::Result AviExport::PlaceFirstSoundLocked(const playback::PresentedFrame& frame, std::span<const uint8_t>& chunks,
                                                   size_t chunkBytes, size_t chunkSamples) {
  constexpr int64_t kFarUs = 1000000;
  soundPlaced_ = true;
  const size_t samples = chunks.size() / chunkBytes * chunkSamples;
  const int64_t offsetUs = media::SoundStartUs(frame.header, samples) - firstPictureUs_;
  if (offsetUs > kFarUs) {
    return Result::kWritten;
  }
  const int64_t offset = offsetUs * int64_t{fileSoundRate_} / 1000000 / static_cast<int64_t>(chunkSamples);
  if (offset < 0) {
    chunks = chunks.subspan(std::min(chunks.size(), static_cast<size_t>(-offset) * chunkBytes));
    return Result::kWritten;
  }
  const std::vector<uint8_t> silence(chunkBytes, 0);  // also silent as an IMA block: no step, no change
  Result result = Result::kWritten;
  for (int64_t i = 0; i < offset && result == Result::kWritten; ++i) {
    result = WriteChunkLocked(silence);
  }
  return result;
}

void AviExport::Write(const playback::PresentedFrame& frame) {
  bool failed = false;
  {
    std::lock_guard lock(mutex_);
    if (!Accepts(frame.header.ch) || !file_.isOpen()) {
      return;
    }
    Result result = WriteVideoLocked(frame);
    if (result == Result::kFull && NextFileLocked()) {
      result = WriteVideoLocked(frame);  // the next file starts with the frame that did not fit
    }
    if (result == Result::kWritten) {
      result = WriteSoundLocked(frame);
      if (result == Result::kFull && !NextFileLocked()) {
        result = Result::kFailed;
      }
    }
    if (result == Result::kFailed || !file_.isOpen()) {
      failed = FailLocked();
    }
  }
  if (failed) {
    TellFailure();
  }
}

void AviExport::FormatChanged() {
  bool failed = false;
  {
    std::lock_guard lock(mutex_);
    if (Running() && !NextFileLocked()) {
      failed = FailLocked();
    }
  }
  if (failed) {
    TellFailure();
  }
}

void AviExport::TellFailure() {
  FailureObserver observer;
  {
    std::lock_guard lock(mutex_);
    observer = failureObserver_;
  }
  if (observer) {
    observer();
  }
}

}  // namespace orvanto::viewer
