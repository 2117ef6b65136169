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

// What the re-initialised group still shows of its older recording: the GOPs behind everything written anew
// in their block.
template <class Tr>
void NoteSurvivors(const BlockGroupWriter<Tr>& old, const BlockGroupWriter<Tr>& now, std::vector<PlacedGop>& placed) {
  for (PlacedGop gop : old.Placed()) {
    if (gop.offset >= now.WrittenEnd(gop.block)) {
      gop.state = PlacedGop::State::kUnlisted;
      placed.push_back(gop);
    }
  }
}

// Writes the groups of a disk image one after another into its file.
template <class Tr>
class ImageGroups {
 public:
  ImageGroups(foundation::PartFile& image, int64_t base, const recdb::BasicMasterIdx<Tr>& mi, const DiskImageOptions& disk,
              const SampleOptions& options, SampleSummary& summary, std::vector<PlacedGop>& placed)
      : image_(image), base_(base), mi_(mi), disk_(disk), options_(options), summary_(summary), placed_(placed),
        // Each group records in a time slot of its own; a re-initialised group takes a later one.
        span_(uint32_t(std::max<int64_t>(1, int64_t(disk.days) * 86400 / (disk.groups + disk.overwritten)))) {}

  // The i-th group recorded, at group number g; false with the reason in error.
  bool Write(uint32_t i, uint32_t g, std::string& error) {
    uint32_t start = uint32_t(options_.start) + i * span_;
    BlockGroupWriter<Tr> old(image_.Descriptor(), base_ + mi_.dataBlkPos(g, 0), g);
    if (i < disk_.overwritten) {
      if (!RecordOld(old, start, error)) {
        return false;
      }
      start = uint32_t(options_.start) + (disk_.groups + i) * span_;
    }
    BlockGroupWriter<Tr> writer(image_.Descriptor(), base_ + mi_.dataBlkPos(g, 0), g);
    if (!RecordNew(writer, i, start, error)) {
      return false;
    }
    const std::vector<PlacedGop> now = writer.Placed();
    placed_.insert(placed_.end(), now.begin(), now.end());
    NoteSurvivors(old, writer, placed_);
    const typename Tr::BlkGrpHdr hdr = writer.GroupHeader();
    const auto bytes = writer.Index().bytes();
    return (image_.WriteAt(base_ + mi_.blkGrpHdrPos(g), &hdr, sizeof hdr) &&
            (disk_.damageIndex || image_.WriteAt(base_ + mi_.dataIdxBlkPos(g), bytes.data(), bytes.size()))) ||
           (error = image_.Error(), false);
  }

 private:
  // The older recording under a group to be re-initialised: three times as long as the new one, or as
  // much as the group holds.
  bool RecordOld(BlockGroupWriter<Tr>& old, uint32_t start, std::string& error) {
    SampleOptions earlier = options_;
    earlier.start = int32_t(start);
    earlier.seconds = int(std::min<int64_t>(span_, int64_t{3} * options_.seconds));
    SampleSummary notCounted = summary_;
    return Record(old, earlier, notCounted, error) && (old.Finish() || (error = GroupFailure(old, image_), false));
  }

  // The group's own recording; the last re-initialised group ends in the GOP the recorder was writing
  // when the power went, the one after its recording, half written.
  bool RecordNew(BlockGroupWriter<Tr>& writer, uint32_t i, uint32_t start, std::string& error) {
    if (disk_.sparse && i + 1 < disk_.groups) {
      RecordHeadersOnly(writer, options_.channels, start, start + span_);
    } else {
      SampleOptions group = options_;
      group.start = int32_t(start);
      group.seconds = int(std::min<uint32_t>(uint32_t(options_.seconds), span_));
      if (!Record(writer, group, summary_, error)) {
        return false;
      }
      if (i + 1 == disk_.overwritten) {
        SampleOptions next = group;
        next.start = group.start + group.seconds;
        next.seconds = 1;
        next.channels = 1;
        EachGop(next, [&writer](const GopImage& image, size_t) { return !writer.AddTorn(image); });
      }
    }
    return writer.Finish() || (error = GroupFailure(writer, image_), false);
  }

  foundation::PartFile& image_;
  const int64_t base_;
  const recdb::BasicMasterIdx<Tr>& mi_;
  const DiskImageOptions& disk_;
  const SampleOptions& options_;
  SampleSummary& summary_;
  std::vector<PlacedGop>& placed_;
  const uint32_t span_;
};

template <class Tr>
bool DiskImage(const std::string& path, const DiskImageOptions& disk, const SampleOptions& options,
               SampleSummary& summary, std::string& error, std::vector<PlacedGop>& placed) {
  const uint32_t n = disk.groups;
  recdb::BasicMasterIdx<Tr> mi;
  mi.totalBlkGrpCount = n + 2;  // room left for the recorder's next groups
  mi.totalBlkCount = mi.totalBlkGrpCount * Tr::kBlkCount;
  const int64_t base = int64_t(kBaseSector) * 512;
  foundation::PartFile image(path);
  const auto mbr = Mbr();
  if (!image.Create() || !image.Resize(base + mi.databaseSize()) || !image.WriteAt(0, mbr.data(), mbr.size()) ||
      !image.WriteAt(base, &mi, sizeof(recdb::MasterIdxRecord))) {
    error = image.Error();
    return false;
  }
  summary = {path, options.channels, 0, 0, uint64_t(base + mi.databaseSize())};
  ImageGroups<Tr> groups(image, base, mi, disk, options, summary, placed);
  const uint32_t first = disk.wrap ? mi.totalBlkGrpCount - std::max<uint32_t>(1, n / 2) : 0;
  for (uint32_t i = 0; i < n; ++i) {
    if (!groups.Write(i, (first + i) % mi.totalBlkGrpCount, error)) {
      return false;
    }
  }
  if (!image.Commit()) {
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
                    SampleSummary& summary, std::string& error, std::vector<PlacedGop>* placed) {
  if (!ValidateOptions(options, error)) {
    return false;
  }
  if (disk.groups < 1 || disk.groups > 100000 || disk.days < 1) {
    error = "a disk image wants 1 to 100000 groups over at least one day";
    return false;
  }
  if (disk.overwritten > disk.groups || (disk.overwritten > 0 && disk.sparse)) {
    error = "--overwritten re-initialises at most the groups recorded, and not with --sparse";
    return false;
  }
  if (int64_t{options.start} + int64_t{disk.days} * 86400 > std::numeric_limits<int32_t>::max()) {
    error = "the groups' days would pass 2038-01-19, the last time a recorder's 32-bit seconds hold";
    return false;
  }
  std::vector<PlacedGop> ignored;
  std::vector<PlacedGop>& gops = placed ? *placed : ignored;
  return disk.version == 3 ? DiskImage<recdb::V3>(path, disk, options, summary, error, gops)
                           : DiskImage<recdb::V4>(path, disk, options, summary, error, gops);
}

}  // namespace orvanto::sample
