#pragma once
// The evidence export: every wanted channel of a time range, one file per channel with the stored H.264
// untouched, the sound, and the recorder's time, event and watermark verdict as text; then
// manifest.json and SHA256SUMS. The orvanto-cli verb and the viewer's dialog both run this.
//
// The job holds the folder (FolderLock): a second job into it is refused. Each file is written as
// NAME.part, completed, synced and its digest taken there; then manifest.json.part and SHA256SUMS.part
// over them; only then do the files take their names: the channel files, the manifest, SHA256SUMS last.
// A job that fails or is stopped leaves its .part files and says so; it writes no manifest. A folder
// holding an earlier export, finished or interrupted, is refused with what it holds.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "evidence/ContainerFormat.h"
#include "evidence/EvidenceSource.h"
#include "evidence/Manifest.h"
#include "evidence/RangeReader.h"

namespace orvanto::evidence {

struct EvidenceRequest {
  std::string source;
  TimeRange range;
  std::string outDir;
  uint16_t channels = 0xFFFF;  // bit n: channel n
  ContainerFormat format = ContainerFormat::kMkv;
  bool restrictedLabels = false;  // the restricted product type's event labels
  SourceSettings sourceSettings;
};

struct EvidenceResult {
  enum class Status { kDone, kFailed, kStopped };
  Status status = Status::kFailed;
  std::string error;                     // when failed
  std::vector<std::string> files;        // written, in OUTDIR (channel files, manifest.json, SHA256SUMS)
  std::vector<std::string> partFiles;    // left behind by a failed or stopped job
  std::vector<DamagedGop> damaged;
  std::vector<ExportedFile> exported;
};

// How far the end of a job has come: every file complete under its .part name; manifest.json.part and
// SHA256SUMS.part too; one more file renamed to its name; SHA256SUMS renamed (the job is done).
enum class ExportPhase { kFilesWritten, kSumsWritten, kRenamed, kDone };

struct EvidenceCallbacks {
  std::function<void(double fraction)> progress;  // 0..1, from the job's thread
  std::function<bool()> stopRequested;
  std::function<void(ExportPhase phase)> phaseReached;  // from the job's thread
};

// The name of channel ch's file for the range: CAM-<n>_<from>_<to>.<ext>, local times.
std::string EvidenceFileName(int channel, const TimeRange& range, ContainerFormat format);

EvidenceResult ExportEvidence(const EvidenceRequest& request, const EvidenceCallbacks& callbacks = {});

// The MP4 sound and video tracks count time in 32-bit steps: ranges longer than this go to MKV.
inline constexpr int32_t kMaxMp4RangeSeconds = 72 * 3600;

}  // namespace orvanto::evidence
