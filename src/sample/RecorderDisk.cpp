#include "sample/RecorderDisk.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>

#include "foundation/PartFile.h"
#include "recdb/BackupPair.h"
#include "sample/BlockGroupWriter.h"
#include "sample/ChannelStream.h"
#include "sample/GopPlan.h"
#include "sample/SampleRecording.h"

namespace orvanto::sample {
namespace {

constexpr uint32_t kBaseSector = 2048;

// Feeds every GOP image of the recording, in recording order, to add; stops when add says no.
void EachGop(const SampleOptions& options, const std::function<bool(const GopImage&, size_t frames)>& add) {
  std::vector<std::unique_ptr<ChannelStream>> channels;
  for (int ch = 0; ch < options.channels; ++ch) {
    channels.push_back(std::make_unique<ChannelStream>(ch, options, nullptr));
  }
  for (const PlannedGop& gop : PlanGops(options, {})) {
    std::vector<SampleFrame> frames = channels[size_t(gop.channel)]->MakeGop(gop);
    if (!add(BuildVersion4GopImage(frames, 0), frames.size())) {
      return;
    }
  }
}

// Fills the group until the recording or the group ends; false when a GOP is too large for the version.
template <class Tr>
bool Record(BlockGroupWriter<Tr>& writer, const SampleOptions& options, SampleSummary& summary, std::string& error) {
  EachGop(options, [&](const GopImage& image, size_t frames) {
    if (!writer.Add(image)) {
      return false;
    }
    ++summary.gops;
    summary.frames += frames;
    return true;
  });
  if (writer.Oversized()) {
    error = "a GOP is larger than a version " + std::to_string(Tr::kVersion) + " data block list allows (" +
            std::to_string(Tr::kMaxGopSize) + " bytes); choose a smaller --res";
    return false;
  }
  return true;
}

// Index-only recording: one 10-second GOP header per channel and minute of [start, end).
template <class Tr>
void RecordHeadersOnly(BlockGroupWriter<Tr>& writer, int channels, uint32_t start, uint32_t end) {
  const uint32_t minutes = std::min<uint32_t>((end - start) / 60, 20000 / uint32_t(channels));
  for (uint32_t m = 0; m < std::max<uint32_t>(minutes, 1); ++m) {
    for (int ch = 0; ch < channels; ++ch) {
      typename Tr::GopHdr g;
      g.ch = uint8_t(ch);
      g.start = start + m * 60;
      g.end = g.start + 9;
      writer.AddHeaderOnly(g);
    }
  }
}

// Why a group writer's Finish failed: the system's reason for a failed write (kept in the file), else
// an index with more entries than its block holds.
template <class Tr>
std::string GroupFailure(const BlockGroupWriter<Tr>& writer, foundation::PartFile& file) {
  if (writer.WriteError() == 0) {
    return "the index of block group " + std::to_string(writer.GroupHeader().blkGrpNo) + " could not be built";
  }
  file.WriteFailed(writer.WriteError());
  return file.Error();
}

// The .dat and the .idx are each written as NAME.part; both take their names only when both are complete.
template <class Tr>
bool DatPair(const std::string& folder, const SampleOptions& options, SampleSummary& summary, std::string& error) {
  foundation::PartFile dat(recdb::BackupPairPath(folder, 0, 0, "dat"));
  foundation::PartFile idx(recdb::BackupPairPath(folder, 0, 0, "idx"));
  if (!dat.Create() || !dat.Resize(int64_t(Tr::kBlkSize) * Tr::kBlkCount)) {
    error = dat.Error();
    return false;
  }
  BlockGroupWriter<Tr> writer(dat.Descriptor(), 0, 0);
  summary = {dat.Path(), options.channels, 0, 0, uint64_t(Tr::kBlkSize) * Tr::kBlkCount};
  if (!Record(writer, options, summary, error)) {
    return false;
  }
  if (!writer.Finish()) {
    error = GroupFailure(writer, dat);
    return false;
  }
  const auto bytes = writer.Index().bytes();
  if (!idx.Create() || !idx.Write(bytes.data(), bytes.size()) || !dat.Commit() || !idx.Commit()) {
    error = !dat.Ok() ? dat.Error() : idx.Error();
    return false;
  }
  return true;
}

std::array<uint8_t, 512> Mbr() {
  std::array<uint8_t, 512> mbr{};
  const auto entry = [&mbr](int i, uint8_t type, uint32_t first) {
    mbr[0x1BE + 16 * size_t(i) + 4] = type;
    std::memcpy(&mbr[0x1BE + 16 * size_t(i) + 8], &first, 4);
  };
  entry(0, 12, 63);            // the recorder's FAT32 (LBA) partition
  entry(1, 131, kBaseSector);  // the database
  mbr[510] = 0x55;
  mbr[511] = 0xAA;
  return mbr;
}

template <class Tr>
bool DiskImage(const std::string& path, const DiskImageOptions& disk, const SampleOptions& options,
               SampleSummary& summary, std::string& error) {
  const uint32_t n = disk.groups;
  recdb::BasicMasterIdx<Tr> mi;
  mi.totalBlkGrpCount = n + 2;  // room left for the recorder's next groups
  mi.totalBlkCount = mi.totalBlkGrpCount * Tr::kBlkCount;
  const int64_t base = int64_t(kBaseSector) * 512;
  foundation::PartFile image(path);
  const auto mbr = Mbr();
  bool ok = image.Create() && image.Resize(base + mi.databaseSize()) && image.WriteAt(0, mbr.data(), mbr.size()) &&
            image.WriteAt(base, &mi, sizeof(recdb::MasterIdxRecord));
  summary = {path, options.channels, 0, 0, uint64_t(base + mi.databaseSize())};
  const uint32_t span = uint32_t(std::max<int64_t>(1, int64_t(disk.days) * 86400 / n));
  const uint32_t first = disk.wrap ? mi.totalBlkGrpCount - std::max<uint32_t>(1, n / 2) : 0;
  for (uint32_t i = 0; ok && i < n; ++i) {
    const uint32_t g = (first + i) % mi.totalBlkGrpCount;
    const uint32_t start = uint32_t(options.start) + i * span;
    BlockGroupWriter<Tr> writer(image.Descriptor(), base + mi.dataBlkPos(g, 0), g);
    if (disk.sparse && i + 1 < n) {
      RecordHeadersOnly(writer, options.channels, start, start + span);
    } else {
      SampleOptions group = options;
      group.start = int32_t(start);
      group.seconds = int(std::min<uint32_t>(uint32_t(options.seconds), span));
      if (!Record(writer, group, summary, error)) {
        return false;
      }
    }
    if (!writer.Finish()) {
      error = GroupFailure(writer, image);
      return false;
    }
    const typename Tr::BlkGrpHdr hdr = writer.GroupHeader();
    const auto bytes = writer.Index().bytes();
    ok = image.WriteAt(base + mi.blkGrpHdrPos(g), &hdr, sizeof hdr) &&
         image.WriteAt(base + mi.dataIdxBlkPos(g), bytes.data(), bytes.size());
  }
  if (!ok || !image.Commit()) {
    error = image.Error();
    return false;
  }
  return true;
}

}  // namespace

bool WriteDatPair(const std::string& folder, int version, const SampleOptions& options, SampleSummary& summary,
                  std::string& error) {
  if (!ValidateOptions(options, error)) {
    return false;
  }
  return version == 3 ? DatPair<recdb::V3>(folder, options, summary, error)
                      : DatPair<recdb::V4>(folder, options, summary, error);
}

bool WriteDiskImage(const std::string& path, const DiskImageOptions& disk, const SampleOptions& options,
                    SampleSummary& summary, std::string& error) {
  if (!ValidateOptions(options, error)) {
    return false;
  }
  if (disk.groups < 1 || disk.groups > 100000 || disk.days < 1) {
    error = "a disk image wants 1 to 100000 groups over at least one day";
    return false;
  }
  if (int64_t{options.start} + int64_t{disk.days} * 86400 > std::numeric_limits<int32_t>::max()) {
    error = "the groups' days would pass 2038-01-19, the last time a recorder's 32-bit seconds hold";
    return false;
  }
  return disk.version == 3 ? DiskImage<recdb::V3>(path, disk, options, summary, error)
                           : DiskImage<recdb::V4>(path, disk, options, summary, error);
}

}  // namespace orvanto::sample
