#pragma once
// manifest.json of an evidence export: where the recording came from, the range asked and found, and per
// file its channel, frames, gaps, forged frames and SHA-256. Times are UTC with microseconds.

#include <cstdint>
#include <string>
#include <vector>

#include "evidence/ChannelLedger.h"
#include "evidence/ContainerFormat.h"
#include "evidence/EvidenceSource.h"
#include "evidence/RangeReader.h"

namespace orvanto::evidence {

struct ExportedFile {
  explicit ExportedFile(int channel) : ledger(channel) {}

  std::string name;
  ChannelLedger ledger;            // of the video frames written
  std::vector<int64_t> retimed;    // frames written 1 ms after the one before, their stored time not being later
  uint64_t beforeParameterSets = 0;  // video frames left out before the first key frame with parameter sets
  uint64_t soundLeftOut = 0;  // frames whose sound is left out: of another sample rate, or no sound track
  int soundRate = 0;               // 0: no sound track
  std::string sha256;
};

// An asked channel that got no file, and why.
struct ChannelWithoutFile {
  int channel = 0;
  uint64_t videoFrames = 0;  // in the range
  std::string reason;
};

struct ManifestData {
  SourceDescription source;
  std::vector<sources::GopOrigin> usedGops;
  TimeRange asked;
  ContainerFormat format = ContainerFormat::kMkv;
  std::vector<ExportedFile> files;
  std::vector<ChannelWithoutFile> withoutFile;
  std::vector<DamagedGop> damaged;
  int64_t exportedAtUs = 0;
};

std::string ManifestJson(const ManifestData& data);

// "CAM-<n>" for channel index n - 1.
std::string ChannelName(int channel);

}  // namespace orvanto::evidence
