// The carve over generated disk images of both versions: a recording re-initialised over an older one, a
// GOP torn at the boundary, zeroed index blocks, a lost group table, a disk cut short. What the generator
// placed is the truth the carve is held to.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "backup/BackupFile.h"
#include "foundation/Diagnostics.h"
#include "foundation/Sha256.h"
#include "recovery/Carve.h"
#include "recovery/CarveReport.h"
#include "sample/RecorderDisk.h"
#include "stream/GopConversion.h"
#include "support/DiskImages.h"
#include "support/RecdbTestSupport.h"
#include "support/TestSupport.h"

namespace orvanto::recovery {
namespace {

// What a GOP is and where it lies, comparable between the generator's list and the carve's.
using Where = std::tuple<uint32_t, uint32_t, uint32_t, int, uint32_t, uint32_t, GopStatus>;

// Maps the generator's state of a placed GOP onto the status the carve is expected to give it. The
// return after the switch covers values outside the enumeration.
GopStatus StatusOf(sample::PlacedGop::State state) {
  switch (state) {
    case sample::PlacedGop::State::kListed: return GopStatus::kIndexed;
    case sample::PlacedGop::State::kUnlisted: return GopStatus::kRecovered;
    case sample::PlacedGop::State::kTorn: return GopStatus::kDamaged;
  }
  return GopStatus::kDamaged;
}

// Placed and Found build tuples of the same shape and sort them, so the two lists compare equal
// only when the same GOPs lie at the same places with the same status, in whatever order the carve
// found them.
std::vector<Where> Placed(const std::vector<sample::PlacedGop>& placed) {
  std::vector<Where> where;
  for (const auto& g : placed) where.emplace_back(g.group, g.block, g.offset, g.channel, g.start, g.end, StatusOf(g.state));
  std::sort(where.begin(), where.end());
  return where;
}

std::vector<Where> Found(const std::vector<FoundGop>& gops) {
  std::vector<Where> where;
  for (const auto& g : gops) where.emplace_back(g.group, g.block, g.offset, g.channel, g.start, g.end, g.status);
  std::sort(where.begin(), where.end());
  return where;
}

// Reads the bytes a GOP occupies on the disk image, to compare against what the carve wrote and
// reported.
std::vector<uint8_t> ReadAt(const std::string& path, int64_t at, size_t size) {
  std::vector<uint8_t> bytes(size);
  const int fd = ::open(path.c_str(), O_RDONLY);
  EXPECT_EQ(::pread(fd, bytes.data(), size, at), ssize_t(size));
  ::close(fd);
  return bytes;
}

std::string Digest(std::span<const uint8_t> bytes) {
  foundation::Sha256 sha;
  sha.Update(bytes);
  return sha.HexDigest();
}

// The parameter is the database version of the generated image, 4 or 3. The fixture pins the time
// zone to UTC so that file names built from times are the same on every machine.
class CarveTest : public ::testing::TestWithParam<int> {
 protected:
  CarveTest() : utc_("UTC0") {}

  // Two channels of 20 seconds in each of three groups; the options say what else.
  std::string Image(sample::DiskImageOptions disk) {
    // The version and the group count are forced whatever the caller passes. placed_ is cleared so
    // that it describes only this image.
    disk.version = GetParam();
    disk.groups = 3;
    placed_.clear();
    sample::SampleSummary summary;
    std::string error;
    const std::string path = dir_.File("disk.img");
    EXPECT_TRUE(sample::WriteDiskImage(path, disk, test::TwoChannels(), summary, error, &placed_)) << error;
    return path;
  }

  CarveResult Run(const std::string& image, const std::string& out, CarveCallbacks callbacks = {}) {
    foundation::diag::Capture quiet;
    // An empty group selection scans every group, in contrast to the test that picks only group 1.
    return Carve(CarveRequest{image, dir_.File(out), {}, false}, callbacks);
  }

  test::ScopedTimeZone utc_;
  test::TempDir dir_;
  std::vector<sample::PlacedGop> placed_;
};

TEST_P(CarveTest, FindsEveryGopPlacedAndWritesTheOnesNoListReaches) {
  sample::DiskImageOptions disk;
  // Two older recordings lie under the current one. Their GOPs are reached by no index list and
  // are expected as recovered.
  disk.overwritten = 2;
  const std::string image = Image(disk);
  const std::string before = *foundation::Sha256OfFile(image);
  const CarveResult result = Run(image, "out");
  ASSERT_EQ(result.status, CarveResult::Status::kDone) << result.error;
  EXPECT_EQ(Found(result.gops), Placed(placed_));
  EXPECT_GT(result.Count(GopStatus::kRecovered), 20u);
  EXPECT_EQ(result.Count(GopStatus::kDamaged), 1u) << "the GOP torn at the boundary";
  EXPECT_TRUE(result.scan.Complete());
  // The digest is taken before and after the carve to hold it to reading the image only.
  EXPECT_EQ(*foundation::Sha256OfFile(image), before) << "the disk is only read";

  // Every recovered GOP is in a file, byte for byte as on the disk (version 4) or in the version 4 layout,
  // and carve.json holds the digest of its bytes on the disk.
  const auto report = nlohmann::json::parse(test::ReadAll(dir_.File("out/carve.json")));
  ASSERT_EQ(report["gops"].size(), result.Count(GopStatus::kRecovered));
  std::map<int64_t, nlohmann::json> entries;  // by place on the disk: the report lists them as written
  for (const auto& entry : report["gops"]) entries[entry["diskOffset"].get<int64_t>()] = entry;
  size_t read = 0;
  for (const PlannedFile& f : result.files) {
    backup::BackupFile file;
    ASSERT_EQ(file.open(dir_.File("out/" + f.name)), 0);
    std::vector<stream::v4::DBGopHdr> headers;
    ASSERT_EQ(file.gopHdrList(headers), int(f.gops.size()));
    for (size_t i = 0; i < headers.size(); ++i, ++read) {
      const FoundGop& gop = result.gops[f.gops[i]];
      const std::vector<uint8_t> stored = ReadAt(image, gop.diskOffset, gop.size);
      std::vector<uint8_t> image4(headers[i].size);
      ASSERT_EQ(file.readGop(headers[i].offset, image4, headers[i].size), 0);
      // A version 4 GOP must match its stored bytes exactly. A version 3 GOP must match the result
      // of converting its stored bytes to the version 4 layout.
      EXPECT_EQ(image4, GetParam() == 4 ? stored : stream::version3ToVersion4Image(stored));
      EXPECT_EQ(stream::fromVersion4Image(image4)->hdr().frameCount(), gop.frames);
      const auto& entry = entries[gop.diskOffset];
      EXPECT_EQ(entry["file"], f.name);
      // The digest in the report is of the bytes as stored on the disk, not of the converted image
      // in the file.
      EXPECT_EQ(entry["sha256"], Digest(stored));
    }
  }
  // The count of headers read across every planned file must equal the number of recovered GOPs.
  EXPECT_EQ(read, result.Count(GopStatus::kRecovered));
  EXPECT_EQ(report["damaged"].size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(dir_.File("out/SHA256SUMS")));
}

TEST_P(CarveTest, ZeroedIndexBlocksLoseNothing) {
  sample::DiskImageOptions disk;
  disk.damageIndex = true;
  const CarveResult result = Run(Image(disk), "out");
  ASSERT_EQ(result.status, CarveResult::Status::kDone) << result.error;
  EXPECT_EQ(Found(result.gops), Placed(placed_));
  EXPECT_EQ(result.Count(GopStatus::kIndexed), result.gops.size()) << "the groups' block lists still reach them";
  EXPECT_TRUE(result.files.empty());
}

TEST_P(CarveTest, WithoutItsGroupTableEveryGopIsRecovered) {
  const std::string image = Image({});
  const test::V4Layout layout = GetParam() == 4 ? test::LayoutOf(image) : test::V4Layout{1048576, {}};
  // Three records of the version's size (512 or 28 bytes) are zeroed right after the first 512
  // bytes from the layout base, with the image holding three groups. For version 3 the base is
  // taken as 1048576.
  const std::vector<uint8_t> zeros(3 * (GetParam() == 4 ? 512 : 28), 0);
  test::WriteAt(image, layout.base + 512, zeros.data(), zeros.size());
  const CarveResult result = Run(image, "out");
  ASSERT_EQ(result.status, CarveResult::Status::kDone) << result.error;
  // With the table gone no GOP counts as indexed or damaged, and every placed GOP must still be
  // found.
  EXPECT_EQ(result.Count(GopStatus::kRecovered), placed_.size());
  EXPECT_EQ(result.gops.size(), placed_.size());
}

TEST_P(CarveTest, ADiskCutShortIsCarvedAsFarAsItGoes) {
  const std::string image = Image({});
  const auto group1 = std::find_if(placed_.begin(), placed_.end(), [](const auto& g) { return g.group == 1; });
  ASSERT_NE(group1, placed_.end());
  // Inside group 1's third GOP: the scanner sees its header but not all of it.
  const CarveResult whole = Run(image, "whole");
  // The cut is placed relative to the first group-1 GOP the whole carve found. With GOPs of equal
  // size, offset + 3 × size + 20000 leaves three whole GOPs of the group and ends 20000 bytes into
  // the next one.
  const FoundGop& cut = *std::find_if(whole.gops.begin(), whole.gops.end(), [](const FoundGop& g) { return g.group == 1; });
  std::filesystem::resize_file(image, uint64_t(cut.diskOffset) + 3 * cut.size + 20000);
  const CarveResult result = Run(image, "cut");
  ASSERT_EQ(result.status, CarveResult::Status::kDone) << result.error;
  EXPECT_FALSE(result.scan.Complete());
  EXPECT_EQ(result.scan.endsInGroup, 1u);
  // Everything before the cut is still reached through the index, so the only GOP not indexed is
  // the last one, which is damaged because the disk was cut off.
  ASSERT_EQ(result.gops.size(), result.Count(GopStatus::kIndexed) + 1);
  EXPECT_EQ(result.gops.back().damage, Damage::kCutOff);
  EXPECT_EQ(std::count_if(result.gops.begin(), result.gops.end(), [](const FoundGop& g) { return g.group == 1; }), 4)
      << "three whole GOPs of group 1 and the one the disk ends in";
}

TEST_P(CarveTest, ADiskWithoutMasterIndexIsRefusedInWords) {
  const std::string image = Image({});
  const uint32_t zero = 0;
  // Zeroes the first four bytes at the offset used above as the version 3 base.
  test::WriteAt(image, 1048576, &zero, sizeof zero);
  const CarveResult result = Run(image, "out");
  EXPECT_EQ(result.status, CarveResult::Status::kFailed);
  EXPECT_NE(result.error.find("no master index"), std::string::npos) << result.error;
}

TEST_P(CarveTest, AStoppedCarveLeavesItsPartFilesAndNoSums) {
  sample::DiskImageOptions disk;
  disk.overwritten = 1;
  CarveCallbacks callbacks;
  bool writing = false;
  callbacks.progress = [&](CarvePhase phase, double) { writing = writing || phase == CarvePhase::kWriting; };
  // Stop is requested as soon as the writing phase has reported progress, so the carve stops
  // part-way through writing files.
  callbacks.stopRequested = [&] { return writing; };
  const CarveResult result = Run(Image(disk), "out", callbacks);
  EXPECT_EQ(result.status, CarveResult::Status::kStopped);
  ASSERT_FALSE(result.partFiles.empty());
  for (const std::string& part : result.partFiles) EXPECT_TRUE(std::filesystem::exists(part)) << part;
  EXPECT_FALSE(std::filesystem::exists(dir_.File("out/SHA256SUMS")));
  EXPECT_FALSE(std::filesystem::exists(dir_.File("out/carve.json")));
}

TEST_P(CarveTest, ChosenGroupsAloneAreScannedAndAFolderIsUsedOnce) {
  const std::string image = Image({});
  foundation::diag::Capture quiet;
  CarveRequest request{image, dir_.File("out"), {}, false};
  // The range {1, 1} selects group 1 alone.
  request.groups.ranges = {{1, 1}};
  const CarveResult result = Carve(request);
  ASSERT_EQ(result.status, CarveResult::Status::kDone) << result.error;
  EXPECT_EQ(result.scan.groupsScanned, 1u);
  ASSERT_FALSE(result.gops.empty());
  EXPECT_TRUE(std::all_of(result.gops.begin(), result.gops.end(), [](const FoundGop& g) { return g.group == 1; }));
  // A second carve into the same folder must be refused with an error naming the earlier carve.
  const CarveResult again = Carve(request);
  EXPECT_EQ(again.status, CarveResult::Status::kFailed);
  EXPECT_NE(again.error.find("earlier carve"), std::string::npos) << again.error;
}

INSTANTIATE_TEST_SUITE_P(Versions, CarveTest, ::testing::Values(4, 3),
                         [](const auto& param) { return "Version" + std::to_string(param.param); });

}  // namespace
}  // namespace orvanto::recovery
