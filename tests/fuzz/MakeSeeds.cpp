// fuzz_seeds: turns sample material that `orvanto-cli mkdemo` wrote into seed inputs of the fuzz targets,
// each at most 64 KiB. Run by tests/fuzz/make_corpus.sh.
//   fuzz_seeds backup FILE.backupdb OUT      the backup file as it stands (it must be small)
//   fuzz_seeds decode FILE.backupdb OUT      the first packets of channel 0: video, and sound (OUT.sound)
//   fuzz_seeds dat FILE.dat OUT              the pair's used parts as a sparse image (the .idx behind)
//   fuzz_seeds disk IMAGE OUT                a disk image's used parts as a sparse image

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "SparseImage.h"
#include "backup/BackupFile.h"
#include "foundation/Diagnostics.h"
#include "media/FramePayload.h"
#include "recdb/Version.h"
#include "stream/GopConversion.h"
#include "stream/GopLayout.h"

namespace orvanto::fuzz {
namespace {

// Save refuses any seed larger than this, and put in DecodeSeeds stops adding packets before a
// seed would pass it.
constexpr size_t kMaxSeed = 64 * 1024;
// Counted in whole sectors by Sectors::Want. It leaves 4 KiB of the 64 KiB seed limit unused by
// file content.
constexpr uint64_t kBudget = 60 * 1024;  // bytes of file content a sparse seed carries

[[noreturn]] void Die(const std::string& message) {
  std::fprintf(stderr, "fuzz_seeds: %s\n", message.c_str());
  std::exit(1);
}

// The size is checked before the stream is opened, so an oversized seed exits without creating or
// truncating the file at path.
void Save(const std::string& path, const std::vector<uint8_t>& bytes) {
  if (bytes.size() > kMaxSeed) {
    Die(path + " would be " + std::to_string(bytes.size()) + " bytes, more than 64 KiB");
  }
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // The stream's state after the write covers both a failed open and a failed write.
  if (!out) {
    Die("cannot write " + path);
  }
}

class Input {
 public:
  // Every failure to open or stat the file ends the process, so a constructed Input always holds a
  // usable descriptor and its size.
  explicit Input(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY)) {
    struct stat status {};
    if (fd_ < 0 || ::fstat(fd_, &status) != 0) {
      Die("cannot read " + path);
    }
    size_ = uint64_t(status.st_size);
  }
  ~Input() { ::close(fd_); }
  uint64_t Size() const { return size_; }
  // A short read returns only the bytes got, and an error (-1) or a position past the end returns
  // an empty vector.
  std::vector<uint8_t> Read(uint64_t position, uint64_t size) const {
    std::vector<uint8_t> bytes(size);
    const ssize_t got = ::pread(fd_, bytes.data(), size, off_t(position));
    bytes.resize(got > 0 ? size_t(got) : 0);
    return bytes;
  }
  // Only the bytes actually read are copied over the zeroed value. With 12 bytes left in the file
  // and a 16-byte record, its last 4 bytes stay zero.
  template <class T>
  T Record(uint64_t position) const {
    T value{};
    const auto bytes = Read(position, sizeof value);
    std::memcpy(&value, bytes.data(), bytes.size());
    return value;
  }

 private:
  int fd_;
  uint64_t size_ = 0;
};

// The sectors a seed carries, wanted in order of importance until the budget is spent.
class Sectors {
 public:
  // Rounds the range out to whole sectors and charges only sectors not already wanted. For
  // example, position kSector - 1 with size 2 gives first 0 and end 2, so sectors 0 and 1.
  bool Want(uint64_t position, uint64_t size) {
    const uint64_t first = position / kSector, end = (position + size + kSector - 1) / kSector;
    uint64_t added = 0;
    for (uint64_t s = first; s < end; ++s) {
      added += wanted_.count(s) ? 0 : kSector;
    }
    // The check comes before any sector is marked, so a refused range adds nothing and a later,
    // smaller request may still fit.
    if (used_ + added > kBudget) {
      return false;
    }
    for (uint64_t s = first; s < end; ++s) {
      wanted_[s] = true;
    }
    used_ += added;
    return true;
  }
  // The wanted sectors of input, placed at shift + their position.
  void Place(const Input& input, uint64_t shift, SparseImageWriter& out) const {
    // Joins consecutive wanted sectors into runs of at most 127 sectors, each read once and placed
    // once. This relies on the map's ascending key order.
    for (auto it = wanted_.begin(); it != wanted_.end();) {
      auto end = it;
      uint64_t last = it->first;
      while (std::next(end) != wanted_.end() && std::next(end)->first == last + 1 && (last + 1 - it->first) < 127) {
        ++end;
        ++last;
      }
      // The run keeps its position in the input, offset by shift. A run reaching past the file's
      // end is placed with only the bytes Read returned.
      out.Place(shift + it->first * kSector, input.Read(it->first * kSector, (last - it->first + 1) * kSector));
      it = std::next(end);
    }
  }

 private:
  // Keyed by sector number; only a key's presence matters.
  std::map<uint64_t, bool> wanted_;
  uint64_t used_ = 0;
};

// A GOP image's header and its first frame slots (the payloads are left as zeros).
template <class Tr>
bool WantGop(Sectors& sectors, uint64_t image, int frames) {
  // Header plus the first frames' slots, sized by the version's layout. Callers ignore the result,
  // so a GOP that does not fit is simply left out.
  if constexpr (Tr::kVersion == 4) {
    return sectors.Want(image, stream::gop_layout::kV4HeaderSize + uint64_t(frames) * stream::gop_layout::kV4SlotSize);
  } else {
    return sectors.Want(image, stream::gop_layout::kHeaderSize + uint64_t(frames) * stream::gop_layout::kSlotSize);
  }
}

// The data blocks of a group at `first`: headers and GOP lists, then a few GOPs of each block.
template <class Tr>
void WantBlocks(const Input& input, Sectors& sectors, uint64_t first) {
  // For each block, the absolute positions of its GOP images.
  std::vector<std::vector<uint64_t>> images(Tr::kBlkCount);
  for (uint32_t b = 0; b < Tr::kBlkCount; ++b) {
    const uint64_t block = first + uint64_t(b) * Tr::kBlkSize;
    const auto hdr = input.Record<typename Tr::BlkHdr>(block);
    // A block whose header count is zero or above 4096 is treated as carrying no GOPs.
    if (hdr.count == 0 || hdr.count > 4096) {
      continue;
    }
    // The header and its GOP list come first. If the budget refuses them, the offsets are still
    // read from the input below.
    sectors.Want(block, sizeof hdr + uint64_t(hdr.count) * sizeof(typename Tr::GopHdr));
    for (uint32_t i = 0; i < hdr.count; ++i) {
      // A GOP header's offset is relative to the start of its block.
      images[b].push_back(block + input.Record<typename Tr::GopHdr>(block + sizeof hdr + i * sizeof(typename Tr::GopHdr)).offset);
    }
  }
  // Round-robin over the blocks: each block's first GOP is wanted before any block's second, so
  // the budget is spread over blocks, up to three GOPs each.
  for (size_t i = 0; i < 3; ++i) {
    for (const auto& block : images) {
      if (i < block.size()) {
        WantGop<Tr>(sectors, block[i], 4);
      }
    }
  }
}

template <class Tr>
std::vector<uint8_t> DatSeed(const std::string& datPath) {
  const Input dat(datPath);
  // Swaps the path's last three characters for "idx", so datPath is expected to end in "dat".
  const Input idx(datPath.substr(0, datPath.size() - 3) + "idx");
  Sectors datSectors, idxSectors;
  idxSectors.Want(0, std::min<uint64_t>(idx.Size(), 4096));
  WantBlocks<Tr>(dat, datSectors, 0);
  // The .dat occupies the first kBlkGrpSize bytes and the .idx follows, the split FuzzRecdbDat
  // undoes. The two Sectors keep separate budgets, and Save still enforces the seed limit.
  SparseImageWriter out(recdb::kBlkGrpSize + idx.Size());
  datSectors.Place(dat, 0, out);
  idxSectors.Place(idx, recdb::kBlkGrpSize, out);
  return out.Bytes();
}

template <class Tr>
std::vector<uint8_t> DiskSeed(const Input& image, uint64_t base) {
  const auto mi = image.Record<recdb::BasicMasterIdx<Tr>>(base);
  Sectors sectors;
  // Sector 0 holds the partition table read by the other DiskSeed. The master index sits at base.
  sectors.Want(0, 512);
  sectors.Want(base, 512);
  std::vector<uint32_t> used;
  // Only groups whose header is marked used are kept. Their headers are wanted before any index or
  // data block, so they win under the budget.
  for (uint32_t g = 0; g < mi.totalBlkGrpCount; ++g) {
    if (image.Record<typename Tr::BlkGrpHdr>(base + mi.blkGrpHdrPos(g)).used) {
      sectors.Want(base + mi.blkGrpHdrPos(g), sizeof(typename Tr::BlkGrpHdr));
      used.push_back(g);
    }
  }
  for (const uint32_t g : used) {
    const auto idx = image.Record<typename Tr::IdxHdr>(base + mi.dataIdxBlkPos(g));
    // At most 64 index entries per group are carried.
    sectors.Want(base + mi.dataIdxBlkPos(g), sizeof idx + std::min<uint64_t>(idx.count, 64) * sizeof(recdb::DBDataIdxBlkData));
  }
  for (const uint32_t g : used) {
    WantBlocks<Tr>(image, sectors, base + mi.dataBlkPos(g, 0));
  }
  // The output keeps the whole image's size so every wanted sector stays at its own offset.
  SparseImageWriter out(image.Size());
  sectors.Place(image, 0, out);
  return out.Bytes();
}

std::vector<uint8_t> DiskSeed(const std::string& path) {
  const Input image(path);
  const auto mbr = image.Read(0, 512);
  uint32_t baseSector = 0;
  // The MBR partition table starts at 0x1BE with 16-byte entries. Offset 8 of an entry is its
  // starting sector, and +16 selects the second entry.
  std::memcpy(&baseSector, &mbr[0x1BE + 16 + 8], 4);  // partition entry 1 holds the database
  const uint64_t base = uint64_t(baseSector) * 512;
  // A version of 3 picks the V3 layout; any other value is read as V4.
  return image.Record<recdb::MasterIdxRecord>(base).version == 3 ? DiskSeed<recdb::V3>(image, base)
                                                                 : DiskSeed<recdb::V4>(image, base);
}

// fuzz_decode's input: a control byte, then packets of a 2-byte length and the bytes.
void DecodeSeeds(const std::string& path, const std::string& out) {
  backup::BackupFile file;
  std::vector<stream::v4::DBGopHdr> headers;
  if (file.open(path) != 0 || file.gopHdrList(headers) <= 0) {
    Die("cannot read " + path);
  }
  std::vector<uint8_t> buffer(backup::BackupFile::kGopBufferSize);
  // Each seed starts with its control byte; the video one depends on the backup header's codec.
  std::vector<uint8_t> video{uint8_t(file.hdr().m_codec == 5 ? 0x00 : 0x03)}, sound{0x10};
  // Appends a packet as a little-endian 2-byte length and its bytes, so a 1000-byte packet adds
  // 1002. Empty, oversized or overflowing packets are skipped, as is any after the eighth.
  const auto put = [](std::vector<uint8_t>& seed, const uint8_t* bytes, uint32_t size, int& count) {
    if (size == 0 || size > 0xFFFF || seed.size() + 2 + size > kMaxSeed || count >= 8) {
      return;
    }
    seed.push_back(uint8_t(size & 0xFF));
    seed.push_back(uint8_t(size >> 8));
    seed.insert(seed.end(), bytes, bytes + size);
    ++count;
  };
  int videoCount = 0, soundCount = 0;
  for (const auto& g : headers) {
    // Only channel 0 is taken, and GOPs that fail to read are skipped.
    if (g.ch != 0 || file.readGop(g.offset, buffer, g.size) != 0) {
      continue;
    }
    const auto gop = stream::fromVersion4Image(std::span<const uint8_t>(buffer).first(g.size));
    for (int i = 0; i < gop->hdr().frameCount() && i < int(stream::gop_layout::kSlots); ++i) {
      const stream::FrameHeader h = gop->frameHdr(i);
      std::vector<uint8_t> payload(gop->payload(i).begin(), gop->payload(i).end());
      media::FramePayload split;
      // Frames whose payload length disagrees with their header, or that do not split, contribute
      // nothing.
      if (payload.size() != h.size || !media::SplitFramePayload(h, payload.data(), split)) {
        continue;
      }
      put(video, split.video, split.videoBytes, videoCount);
      put(sound, split.sound, split.soundBytes, soundCount);
    }
  }
  Save(out, video);
  // The sound seed is written only when at least one sound packet went into it.
  if (soundCount > 0) {
    Save(out + ".sound", sound);
  }
}

// Save is what rejects a file over 64 KiB.
std::vector<uint8_t> WholeFile(const std::string& path) {
  const Input input(path);
  return input.Read(0, input.Size());
}

}  // namespace
}  // namespace orvanto::fuzz

int main(int argc, char** argv) {
  using namespace orvanto::fuzz;
  orvanto::foundation::diag::SetSink([](std::string_view) {});
  if (argc != 4) {
    Die("usage: fuzz_seeds backup|decode|dat|disk INPUT OUT");
  }
  const std::string kind = argv[1], in = argv[2], out = argv[3];
  if (kind == "backup") {
    Save(out, WholeFile(in));
  } else if (kind == "decode") {
    DecodeSeeds(in, out);
  } else if (kind == "dat") {
    // A .dat whose first block header, read in the version 4 layout, reports version 0 is taken as
    // version 3.
    const bool v3 = Input(in).Record<orvanto::recdb::v4::DBBlkHdr>(0).version() == 0;
    Save(out, v3 ? DatSeed<orvanto::recdb::V3>(in) : DatSeed<orvanto::recdb::V4>(in));
  } else if (kind == "disk") {
    Save(out, DiskSeed(in));
  } else {
    Die("unknown kind " + kind);
  }
  return 0;
}
