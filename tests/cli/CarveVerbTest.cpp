// disk carve as scripts run it: the records in either order, the recovered files that play, the sums that
// check, the disk left as it was, and the answers to disks that are cut short or not disks at all.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/Sha256.h"
#include "sample/RecorderDisk.h"
#include "support/CliRun.h"
#include "support/DiskImages.h"

namespace orvanto::cli {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Splits the CLI's stdout into one parsed JSON object per line; the tests treat the last object as
// the summary and each earlier one as a GOP record. Empty output gives an empty vector, and a line
// that is not JSON makes parse throw.
std::vector<Json> Records(const std::string& out) {
  std::vector<Json> records;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) records.push_back(Json::parse(line));
  return records;
}

class CarveVerb : public ::testing::Test {
 protected:
  // Fixing the zone to UTC makes the rendered "start" times independent of the host's zone
  // setting, so they compare the same on every machine.
  void SetUp() override {
    setenv("TZ", "UTC0", 1);
    tzset();
  }

  // Three groups of two channels, the first `overwritten` re-initialised over an older recording.
  std::string Image(uint32_t overwritten, int days = 1) {
    // Every image has three groups; only the overwritten count and the number of days vary between
    // tests.
    sample::DiskImageOptions disk;
    disk.groups = 3;
    disk.overwritten = overwritten;
    disk.days = days;
    return test::WriteImage(dir_.File("disk.img"), disk);
  }

  // "--json" makes stdout line-delimited records for Records, and the run uses the temporary
  // directory as its working directory.
  test::CliResult Carve(const std::string& args) { return test::RunCli("--json disk carve " + args, dir_.Path()); }

  test::TempDir dir_;
};

// The file stamp and hash are taken before carving so the end of the test can show that carving
// only read the image.
TEST_F(CarveVerb, ListsEveryGopAndWritesTheRecoveredOnesThatPlay) {
  const std::string image = Image(2);
  const test::FileStamp stamp(image);
  const std::string before = *foundation::Sha256OfFile(image);
  const std::string out = dir_.File("out");
  const test::CliResult r = Carve(image + " " + out);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Progress goes to stderr, leaving stdout for the JSON records alone.
  EXPECT_NE(r.err.find("disk carve: scanning 100%"), std::string::npos) << r.err;
  const std::vector<Json> records = Records(r.out);
  // More than two records means at least two GOP records plus the summary.
  ASSERT_GT(records.size(), 2u);
  const Json& summary = records.back();
  EXPECT_EQ(summary["damaged"], 1);
  EXPECT_EQ(summary["complete"], true);
  // The summary's GOP count must equal the number of non-summary records. Each of those is counted
  // as indexed, recovered or damaged, and this image has exactly one damaged GOP, hence the +1.
  EXPECT_EQ(summary["gops"].get<size_t>(), records.size() - 1);
  EXPECT_EQ(summary["gops"], summary["indexed"].get<int>() + summary["recovered"].get<int>() + 1);

  std::map<std::string, int> framesOf;  // per recovered file
  for (size_t i = 0; i + 1 < records.size(); ++i) {
    const Json& g = records[i];
    // With no "--by" option the records are expected in stored-time order, checked here by
    // comparing the "start" strings.
    if (i > 0) {
      EXPECT_LE(records[i - 1]["start"].get<std::string>(), g["start"].get<std::string>()) << "by stored time";
    }
    const std::string status = g["status"];
    // A GOP names an output file exactly when its status is "recovered".
    EXPECT_EQ(g["file"] != "", status == "recovered") << g.dump();
    if (status == "damaged") {
      EXPECT_NE(g["reason"].get<std::string>().find("no H.264 start code"), std::string::npos) << g.dump();
    }
    // Several GOPs can land in one recovered file, so frame counts are summed per file.
    if (status == "recovered") framesOf[g["file"]] += g["frames"].get<int>();
  }
  ASSERT_EQ(framesOf.size(), summary["files"].get<size_t>());
  // sha256sum -c rehashes every file listed in SHA256SUMS, and "--quiet" reports only mismatches.
  // Exit code 0 means every listed sum matched.
  EXPECT_EQ(test::RunCommand("cd " + out + " && sha256sum --quiet -c SHA256SUMS", dir_.Path()).exitCode, 0);
  for (const auto& [file, frames] : framesOf) {
    // The channel comes from the digits after "CH-" in the file name, which are 1-based, while
    // decode's "--channel" is 0-based. For example, "…CH-02…" gives stoi 2, so channel 1; stoi
    // stops at the first non-digit.
    const int channel = std::stoi(file.substr(file.find("CH-") + 3)) - 1;
    const test::CliResult decoded =
        test::RunCli("decode " + out + "/" + file + " --channel " + std::to_string(channel) + " --crc", dir_.Path());
    EXPECT_EQ(decoded.exitCode, 0) << file << decoded.err;
    // "decode --crc" prints one line per decoded frame, so the newline count must match the frames
    // summed for that file.
    EXPECT_EQ(std::count(decoded.out.begin(), decoded.out.end(), '\n'), frames) << file;
  }
  EXPECT_TRUE(test::FileStamp(image) == stamp);
  EXPECT_EQ(*foundation::Sha256OfFile(image), before);
}

// The re-initialised group's older recording follows its newer one on the disk: its times go backwards
// there. The groups record 30 hours apart: from the older recording to group 1, and from group 1 to
// group 2, the times jump by more than a day.
TEST_F(CarveVerb, DiskOrderFlagsWhereTheClockBreaks) {
  // One overwritten group over five days of recording.
  const std::string image = Image(1, 5);
  const test::CliResult r = Carve(image + " " + dir_.File("out") + " --by disk --all");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<Json> records = Records(r.out);
  std::map<std::string, int> breaks;
  // Starting at -1s lets the first record compare greater. Tuples compare group first, then block,
  // then offset, and the strict less-than also rejects two records at the same place.
  std::tuple<int, int, int> place{-1, -1, -1};
  for (size_t i = 0; i + 1 < records.size(); ++i) {
    const Json& g = records[i];
    const std::tuple<int, int, int> at{g["group"], g["block"], g["offset"]};
    EXPECT_LT(place, at) << "in disk order";
    place = at;
    // A non-empty "clock" marks where the time sequence breaks. Each flagged record must carry a
    // run longer than one GOP.
    if (g["clock"] != "") {
      ++breaks[g["clock"]];
      EXPECT_GT(g["run"].get<int>(), 1) << g.dump();
    }
  }
  EXPECT_EQ(breaks["backwards"], 2) << "both channels step back into the older recording";
  EXPECT_EQ(breaks["jumps"], 4);
  // The summary's totals must agree with the breaks counted record by record.
  EXPECT_EQ(records.back()["backwards"], 2);
  EXPECT_EQ(records.back()["jumps"], 4);
}

TEST_F(CarveVerb, ADiskCutShortIsCarvedAsFarAsItGoesAndSaysWhere) {
  const std::string image = Image(0);
  // Halving the file size cuts the disk off partway through. The run must still finish, exit with
  // 3, mark the carve incomplete and write SHA256SUMS for what it recovered.
  fs::resize_file(image, fs::file_size(image) / 2);
  const test::CliResult r = Carve(image + " " + dir_.File("out"));
  EXPECT_EQ(r.exitCode, 3) << r.err;
  EXPECT_NE(r.err.find("ends at byte"), std::string::npos) << r.err;
  EXPECT_EQ(Records(r.out).back()["complete"], false);
  EXPECT_TRUE(fs::exists(dir_.File("out/SHA256SUMS")));
}

TEST_F(CarveVerb, WhatCannotBeCarvedIsSaidInWords) {
  const std::string image = Image(0);
  // 4096 zero bytes make a file that opens but holds no disk structure.
  const std::string notDisk = dir_.Write("mbr-only.img", std::string(4096, '\0'));
  const std::string out = dir_.File("out");
  fs::create_directories(out);
  // A carve.json already in the output folder is what makes the third case report an earlier
  // carve.
  std::ofstream(out + "/carve.json") << "{}";
  // Each case gives the expected exit code and a phrase that must appear in stderr.
  struct Case {
    std::string args;
    int exitCode;
    std::string says;
  } cases[] = {
      {notDisk + " " + dir_.File("a"), 1, "no master index"},
      {dir_.File("missing.img") + " " + dir_.File("b"), 1, "cannot be opened"},
      {image + " " + out, 1, "holds an earlier carve"},
      {image + " " + dir_.File("c") + " --groups 2-1", 2, "--groups takes block group numbers"},
      {image + " " + dir_.File("f") + " --groups 5,7-9", 1, "has 5 block groups (0 to 4): --groups names none"},
      {image + " " + dir_.File("d") + " --by channel", 105, "--by"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const test::CliResult r = Carve(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    // A failed run writes nothing to stdout, even with "--json".
    EXPECT_EQ(r.out, "");
  }
  // mkdemo refuses to combine "--overwritten" with "--sparse", exiting 1 and naming the conflict.
  const test::CliResult mixed = test::RunCli("mkdemo " + dir_.File("e") + " --disk v4 --overwritten 1 --sparse", dir_.Path());
  EXPECT_EQ(mixed.exitCode, 1);
  EXPECT_NE(mixed.err.find("not with --sparse"), std::string::npos) << mixed.err;
}

}  // namespace
}  // namespace orvanto::cli
