// Reading a time range from generated recordings of every kind: which GOPs and frames come, where each
// frame lies in the source, and damaged or unreadable GOPs reported and skipped.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

#include "backup/BackupFile.h"
#include "evidence/EvidenceSource.h"
#include "evidence/RangeReader.h"
#include "sample/RecorderDisk.h"
#include "sample/SampleRecording.h"
#include "stream/GopLayout.h"
#include "support/TestSupport.h"

namespace orvanto::evidence {
namespace {

constexpr int32_t kStart = 1748779200;  // 2025-06-01 12:00:00 UTC

// A copy of each frame the reader handed over, kept so the checks can run after Run has returned.
struct SeenFrame {
  stream::FrameHeader header;
  int64_t timeUs = 0;
  bool video = false;
  bool forged = false;
  FramePlace place;
  std::vector<uint8_t> payload;  // codec 0/2 frames: the stored payload
};

// Records what RangeReader::Run reports: Gop once for each GOP passed on, and Damaged once for
// each GOP reported and skipped.
class Collector final : public RangeReader::Handler {
 public:
  void Gop(RangeGop gop) override {
    ++gops;
    for (const RangeFrame& f : gop.frames) {
      // Codec 0/2 payloads are split in place without a change: the video part starts the payload.
      const uint8_t* payload = f.split.vendor == media::H264Codec::VENDOR_WATERMARKED ? f.split.video : nullptr;
      // Frames of other vendors keep an empty payload; for watermarked ones, header.size bytes
      // from the video part are copied.
      frames_.push_back({f.header, f.timeUs, f.video, f.forged, f.place,
                         payload ? std::vector<uint8_t>(payload, payload + f.header.size) : std::vector<uint8_t>()});
    }
  }
  void Damaged(const DamagedGop& gop) override { damaged.push_back(gop); }

  int gops = 0;
  std::vector<SeenFrame> frames_;
  std::vector<DamagedGop> damaged;
};

sample::SampleOptions Options(int channels, int seconds, int codec, int ips = 0) {
  sample::SampleOptions options;
  options.channels = channels;
  options.seconds = seconds;
  options.codec = codec;
  options.ips = ips;
  options.start = kStart;
  return options;
}

// A failed write shows up as a test failure, but the path is returned all the same.
std::string WriteBackup(const test::TempDir& dir, const sample::SampleOptions& options) {
  sample::SampleSummary summary;
  std::string error;
  const std::string path = dir.File("sample.backupdb");
  EXPECT_TRUE(sample::WriteBackupFile(path, options, summary, error)) << error;
  return path;
}

// Mask 0xFFFF reads every channel. A source that cannot be opened leaves the collector empty after
// a failed expectation. Every read must end in kDone.
Collector Read(const std::string& path, TimeRange range, uint16_t channels = 0xFFFF) {
  std::string error;
  std::optional<EvidenceSource> source = OpenEvidenceSource(path, range, {}, error);
  Collector collector;
  EXPECT_TRUE(source) << error;
  if (source) {
    RangeReader reader(*source->source, source->opened, range, channels);
    EXPECT_EQ(reader.Run(collector), RangeReader::Outcome::kDone);
  }
  return collector;
}

// Reads size bytes at offset; a file too short for them leaves the rest as zero bytes.
std::string ReadAt(const std::string& path, int64_t offset, size_t size) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(offset);
  std::string bytes(size, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(size));
  return bytes;
}

TEST(RangeReaderTest, GopsReachingIntoTheRangeComeWholeUpToTheEndSecond) {
  test::TempDir dir;
  // 15 frames a second, 30 to a GOP: GOPs start near 0, 2, 4 and 6 seconds.
  const std::string path = WriteBackup(dir, Options(2, 8, 5, 1));
  // Second 3 lies in the GOP starting near second 2, which comes whole with 30 frames. Of the GOP
  // starting near second 4, only the 15 frames of second 4 come. That gives 45 frames, all from
  // channel 0.
  const Collector seen = Read(path, {kStart + 3, kStart + 4}, 0x0001);
  ASSERT_FALSE(seen.frames_.empty());
  EXPECT_EQ(seen.gops, 2);
  const SeenFrame& first = seen.frames_.front();
  EXPECT_EQ(first.header.timeSec, kStart + 2) << "the GOP holding the start comes from its key frame";
  EXPECT_TRUE(first.header.type & stream::kFrameI);
  EXPECT_EQ(seen.frames_.back().header.timeSec, kStart + 4);
  EXPECT_EQ(seen.frames_.size(), 45u);
  for (const SeenFrame& f : seen.frames_) {
    EXPECT_EQ(f.header.ch, 0);
  }
}

TEST(RangeReaderTest, NothingBeforeOrAfterTheRecordingIsNoError) {
  test::TempDir dir;
  const std::string path = WriteBackup(dir, Options(1, 2, 5));
  // Ranges wholly before or after the recording yield no frames, and Read still requires kDone.
  EXPECT_TRUE(Read(path, {kStart - 600, kStart - 300}).frames_.empty());
  EXPECT_TRUE(Read(path, {kStart + 300, kStart + 600}).frames_.empty());
}

// Frames of every source kind, read again at the offsets the reader gives, hold the stored payload.
TEST(RangeReaderTest, FramePlacesPointAtTheStoredPayloadsInEverySourceKind) {
  test::TempDir dir;
  const sample::SampleOptions options = Options(2, 3, 2);
  sample::SampleSummary summary;
  std::string error;
  ASSERT_TRUE(sample::WriteBackupFile(dir.File("a.backupdb"), options, summary, error)) << error;
  std::filesystem::create_directories(dir.Path() / "v3");
  std::filesystem::create_directories(dir.Path() / "v4");
  ASSERT_TRUE(sample::WriteDatPair(dir.File("v3"), 3, options, summary, error)) << error;
  ASSERT_TRUE(sample::WriteDatPair(dir.File("v4"), 4, options, summary, error)) << error;
  sample::DiskImageOptions disk;
  disk.groups = 1;
  ASSERT_TRUE(sample::WriteDiskImage(dir.File("disk.img"), disk, options, summary, error)) << error;

  for (const std::string& path : {dir.File("a.backupdb"), dir.File("v3/0000-00000000.dat"),
                                  dir.File("v4/0000-00000000.dat"), dir.File("disk.img")}) {
    SCOPED_TRACE(path);
    const Collector seen = Read(path, {kStart, kStart + 10});
    EXPECT_TRUE(seen.damaged.empty());
    // 2 channels × 3 seconds × 30 frames gives 180 frames in each kind of source.
    ASSERT_EQ(seen.frames_.size(), 180u);
    std::string error2;
    // Opened again only for description.path, the file that the frame offsets are counted in.
    const std::optional<EvidenceSource> source = OpenEvidenceSource(path, {kStart, kStart + 10}, {}, error2);
    ASSERT_TRUE(source) << error2;
    for (const SeenFrame& f : seen.frames_) {
      ASSERT_GE(f.place.offset, 0);
      // Payloads were copied for these codec 2 frames, and each must equal the bytes stored at its
      // offset.
      ASSERT_EQ(ReadAt(source->description.path, f.place.offset, f.payload.size()),
                std::string(f.payload.begin(), f.payload.end()))
          << "frame " << f.place.index << " of the GOP at " << f.place.gop.offset;
    }
  }
}

// Overwrites four bytes in place, in host byte order, without changing the file's size.
void WriteAt(const std::string& path, int64_t offset, uint32_t value) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(offset);
  file.write(reinterpret_cast<const char*>(&value), sizeof value);
}

// Reads the GOP header list of a backup file; open returns 0 on success, and the list must not be
// empty.
std::vector<stream::v4::DBGopHdr> GopList(const std::string& path) {
  backup::BackupFile file;
  std::vector<stream::v4::DBGopHdr> list;
  EXPECT_EQ(file.open(path), 0);
  EXPECT_GT(file.gopHdrList(list), 0);
  return list;
}

// One GOP of channel 1 spoilt in two ways: a frame that lies outside its image, and a list entry that
// points past the end of the file. Either is reported where it lies and every other GOP still comes.
TEST(RangeReaderTest, DamagedAndUnreadableGopsAreReportedAndSkipped) {
  for (const bool unreadable : {false, true}) {
    SCOPED_TRACE(unreadable ? "unreadable" : "damaged");
    test::TempDir dir;
    const std::string path = WriteBackup(dir, Options(2, 4, 5));
    const std::vector<stream::v4::DBGopHdr> list = GopList(path);
    // 2 channels × 4 seconds, with 30 frames to a GOP and 30 frames a second, gives 8 GOPs, 4 per
    // channel.
    ASSERT_EQ(list.size(), 8u);
    const size_t spoilt = 3;
    ASSERT_EQ(list[spoilt].ch, 1);
    constexpr uint32_t kPastTheEnd = 0x7FFFFF00;
    constexpr int64_t kEntryOffsetField = 40;
    constexpr int64_t kSlotSizeField = 8;
    if (unreadable) {
      // Entry 3's offset field lies at 512 × (3 + 1) + 40 = 2088; pointing it past the file's end
      // makes that GOP unreadable.
      WriteAt(path, 512 * int64_t(spoilt + 1) + kEntryOffsetField, kPastTheEnd);
    } else {
      // The size field of frame 3's slot: the GOP's offset, plus the v4 header, plus three slots,
      // plus 8.
      WriteAt(path, list[spoilt].offset + stream::gop_layout::kV4HeaderSize + 3 * stream::gop_layout::kV4SlotSize +
                        kSlotSizeField,
              kPastTheEnd);
    }
    const Collector seen = Read(path, {kStart, kStart + 10});
    ASSERT_EQ(seen.damaged.size(), 1u);
    // An unreadable GOP is reported at the offset its entry names, and a damaged one at the GOP's
    // own offset.
    EXPECT_EQ(seen.damaged[0].origin.offset, unreadable ? int64_t{kPastTheEnd} : int64_t{list[spoilt].offset});
    EXPECT_EQ(seen.damaged[0].reason, unreadable ? "cannot be read" : "frame 3 lies outside the GOP's image");
    // Only GOP 3 is lost, so 7 GOPs and 210 frames come, with channel 1 keeping 3 of its 4 GOPs,
    // or 90 frames.
    EXPECT_EQ(seen.gops, 7);
    EXPECT_EQ(seen.frames_.size(), 7u * 30u);
    EXPECT_EQ(std::count_if(seen.frames_.begin(), seen.frames_.end(), [](const SeenFrame& f) { return f.header.ch == 1; }),
              3 * 30);
  }
}

}  // namespace
}  // namespace orvanto::evidence
