#pragma once
// The carve of a recorder disk: every GOP image of its data blocks found by structure (DiskScanner),
// whether the disk's lists reach it, and the GOPs asked for (those no list reaches, or all) written as
// recovered backup files per channel and time run, with carve.json and SHA256SUMS. The disk is only read.
// `orvanto-cli disk carve` and the viewer's "Recover..." both run this.
//
// Files are written as NAME.part and renamed when complete; carve.json and SHA256SUMS come last. A job
// that fails or is stopped leaves its .part files, says so, and writes no SHA256SUMS.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "recovery/CarvePlan.h"
#include "recovery/DiskScanner.h"
#include "recovery/FoundGop.h"

namespace orvanto::recovery {

struct CarveRequest {
  std::string disk;    // image file or block device
  std::string outDir;  // created if missing; must not hold an earlier carve
  GroupSelection groups;
  bool all = false;    // write the GOPs the lists reach too
};

enum class CarvePhase { kScanning, kWriting };

struct CarveCallbacks {
  std::function<void(CarvePhase phase, double fraction)> progress;  // from the job's thread
  std::function<bool()> stopRequested;
};

struct CarveResult {
  enum class Status { kDone, kFailed, kStopped };
  Status status = Status::kFailed;
  std::string error;                   // when failed
  int version = 0;                     // of the disk's database
  std::vector<FoundGop> gops;          // in disk order
  std::vector<PlannedFile> files;      // the recovered files (written when done)
  std::vector<int32_t> fileOf;         // per GOP: its file's index, or -1
  ScanSummary scan;
  double scanSeconds = 0;
  std::vector<std::string> partFiles;  // left by a failed or stopped job

  size_t Count(GopStatus kind) const;
};

CarveResult Carve(const CarveRequest& request, const CarveCallbacks& callbacks = {});

}  // namespace orvanto::recovery
