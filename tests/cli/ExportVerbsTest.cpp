// snapshot and export-avi as scripts run them: the files they write are read by ffprobe and decoded by
// ffmpeg to the pictures `decode --crc` prints for the same channel.

#include <gtest/gtest.h>

#include <zlib.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "recdb/BackupPair.h"
#include "sample/RecorderDisk.h"
#include "support/AviFiles.h"
#include "support/CliRun.h"
#include "support/GeneratedRecording.h"

namespace orvanto::cli {

namespace {

namespace fs = std::filesystem;
using test::GeneratedRecording;
using test::kSampleStart;
constexpr int kChannel = test::kSampleChannel;

// Expands to a bare if statement whose GTEST_SKIP returns from the test body, so it goes first in
// each test that runs ffprobe or ffmpeg; tests that only run the CLI leave it out and run
// everywhere.
#define SKIP_WITHOUT_FFPROBE()                                     \
  if (!avitest::HaveFfprobe()) {                                   \
    GTEST_SKIP() << "ffprobe and ffmpeg are needed for this test"; \
  }

// One line of `decode --crc` output: the picture's timestamp split into seconds and microseconds,
// plus the CRC of its decoded pixels.
struct Picture {
  int32_t sec;
  int32_t usec;
  uint32_t crc;
};

// What `decode --crc` prints for the channel, without the watermark test.
std::vector<Picture> DecodedPictures(const std::string& file, const test::TempDir& dir) {
  // The file is single-quoted for the shell and the run happens in the given directory; the check
  // is EXPECT rather than ASSERT because ASSERT cannot be used in a function that returns a value.
  const test::CliResult run =
      test::RunCli("--json decode '" + file + "' --channel " + std::to_string(kChannel) + " --crc --no-watermark", dir.Path());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::vector<Picture> pictures;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    // Each stdout line is one JSON object; a malformed line throws here, which fails the calling
    // test.
    const auto json = nlohmann::json::parse(line);
    pictures.push_back({json["sec"], json["usec"], json["crc"]});
  }
  return pictures;
}

// Drops the timestamps so that two picture sequences compare only by content and order.
std::vector<uint32_t> Crcs(const std::vector<Picture>& pictures) {
  std::vector<uint32_t> crcs;
  for (const Picture& p : pictures) crcs.push_back(p.crc);
  return crcs;
}

// Requires stdout to hold exactly one record line; the parse is told not to throw, so bad JSON
// yields a discarded value and the field checks that follow fail instead.
nlohmann::json OneRecord(const test::CliResult& run) {
  std::istringstream lines(run.out);
  std::string line;
  std::getline(lines, line);
  // The first getline has already taken the record, so a successful second one means extra output.
  EXPECT_FALSE(std::getline(lines, line)) << "one record expected";
  return nlohmann::json::parse(run.out.substr(0, run.out.find('\n')), nullptr, false);
}

// Test parameter: a suffix for the instance name, the codec given to SmallRecording, whether the
// sample records sound, and the audio codec name ffprobe must report, which is expected even when
// there is no sound.
struct Case {
  const char* name;
  int codec;
  bool audio;
  const char* audioCodec;
};

class ExportAviVerbTest : public ::testing::TestWithParam<Case> {};

TEST_P(ExportAviVerbTest, TheFileDecodesToThePicturesOfDecodeCrc) {
  SKIP_WITHOUT_FFPROBE();
  const Case c = GetParam();
  sample::SampleOptions options = test::SmallRecording(c.codec);
  // Three seconds give the 90 video frames and the 3.0 s duration checked below, i.e. 30 frames a
  // second.
  options.seconds = 3;
  options.audio = c.audio;
  GeneratedRecording recording(options);
  const std::string out = recording.Dir().File("channel.avi");
  const test::CliResult run = test::RunCli(
      "export-avi " + recording.Path() + " --channel " + std::to_string(kChannel) + " " + out + " --json", recording.Dir().Path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Progress goes to stderr, while the single JSON record goes to stdout.
  EXPECT_NE(run.err.find("export-avi: "), std::string::npos) << "a progress line";
  const nlohmann::json record = OneRecord(run);
  EXPECT_EQ(record["path"], out);
  EXPECT_EQ(record["frames"], 90);
  // The reported byte count must equal the finished file's size, and no .part file may remain
  // beside it.
  EXPECT_EQ(record["bytes"], fs::file_size(out));
  EXPECT_FALSE(fs::exists(out + ".part"));

  const auto streams = avitest::Probe(out);
  ASSERT_TRUE(streams.has_value());
  // There are two streams in every case, so a recording without sound still gets an audio stream.
  ASSERT_EQ(streams->size(), 2u);
  EXPECT_EQ((*streams)[0].type, "video");
  EXPECT_EQ((*streams)[0].codec, "h264");
  EXPECT_EQ((*streams)[0].frames, 90);
  EXPECT_EQ((*streams)[0].packets, 90);
  EXPECT_NEAR((*streams)[0].duration, 3.0, 0.001);
  EXPECT_EQ((*streams)[1].type, "audio");
  EXPECT_EQ((*streams)[1].codec, c.audioCodec);
  // With sound, the audio packet count equals the record's audioChunks; without sound, the audio
  // stream holds exactly one packet.
  EXPECT_EQ((*streams)[1].packets, c.audio ? record["audioChunks"].get<int64_t>() : 1);
  if (c.audio) {
    // The audio duration gets a 0.2 s tolerance, against the video's 0.001 s.
    EXPECT_NEAR((*streams)[1].duration, 3.0, 0.2);
  }
  // ffmpeg's 352×240 pictures of the AVI must match `decode --crc` of the source picture for
  // picture, in the same order.
  EXPECT_EQ(avitest::DecodedPictureCrcs(out, 352, 240), Crcs(DecodedPictures(recording.Path(), recording.Dir())));
}

// Codecs 5 and 2, each with and without sound; the lambda names each instance after Case::name,
// such as Families/ExportAviVerbTest.TheFileDecodesToThePicturesOfDecodeCrc/Ima.
INSTANTIATE_TEST_SUITE_P(Families, ExportAviVerbTest,
                         ::testing::Values(Case{"G726", 5, true, "pcm_s16le"}, Case{"Ima", 2, true, "adpcm_ima_wav"},
                                           Case{"G726Silent", 5, false, "pcm_s16le"},
                                           Case{"ImaSilent", 2, false, "adpcm_ima_wav"}),
                         [](const auto& param) { return std::string(param.param.name); });

// From the first GOP that starts at --from to the last frame before --to (local time or unix seconds).
TEST(ExportAviVerb, FromAndToSelectTheSeconds) {
  SKIP_WITHOUT_FFPROBE();
  // Under UTC the local-time --from string names second kSampleStart + 1, the value the filter
  // below assumes.
  test::ScopedTimeZone utc("UTC0");
  sample::SampleOptions options = test::SmallRecording(5);
  options.seconds = 5;
  GeneratedRecording recording(options);
  const std::string out = recording.Dir().File("part.avi");
  const test::CliResult run =
      test::RunCli("export-avi " + recording.Path() + " --channel 1 " + out + " --from '2025-06-01 12:00:01' --to " +
                       std::to_string(kSampleStart + 3),
                   recording.Dir().Path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::vector<uint32_t> expected;
  for (const Picture& p : DecodedPictures(recording.Path(), recording.Dir())) {
    // --from is inclusive and --to exclusive, so seconds start+1 and start+2 are kept: 2 s × 30
    // frames = 60 pictures.
    if (p.sec >= kSampleStart + 1 && p.sec < kSampleStart + 3) expected.push_back(p.crc);
  }
  EXPECT_EQ(expected.size(), 60u);
  EXPECT_EQ(avitest::DecodedPictureCrcs(out, 352, 240), expected);
}

TEST(ExportAviVerb, ABlockGroupPairIsExportedLikeABackupFile) {
  SKIP_WITHOUT_FFPROBE();
  test::TempDir dir;
  sample::SampleOptions options = test::SmallRecording(5);
  sample::SampleSummary summary;
  std::string error;
  // Writes a backup pair into the directory; the path passed to export-avi is built by
  // BackupPairPath for indexes 0, 0 and the "dat" extension.
  ASSERT_TRUE(sample::WriteDatPair(dir.Path().string(), 4, options, summary, error)) << error;
  const std::string out = dir.File("pair.avi");
  const test::CliResult run =
      test::RunCli("export-avi " + recdb::BackupPairPath(dir.Path().string(), 0, 0, "dat") + " --channel 1 " + out, dir.Path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto streams = avitest::Probe(out);
  ASSERT_TRUE(streams.has_value());
  // 60 packets, the frames of the default two-second sample.
  EXPECT_EQ((*streams)[0].packets, 60);
}

// export-avi --block takes exactly the frames `play --block` presents of the channel from that block:
// on version 3 and 4 images, from every block (a version 4 disk plays its groups from the chosen one on).
TEST(ExportAviVerb, ADiskExportHoldsTheFramesPlayPresentsFromTheBlock) {
  // Only play and export-avi are run here, so the test runs without ffprobe.
  test::TempDir dir;
  for (const int version : {3, 4}) {
    sample::DiskImageOptions disk;
    disk.version = version;
    disk.groups = 3;
    sample::SampleSummary summary;
    std::string error;
    const std::string image = dir.File("disk-v" + std::to_string(version) + ".img");
    ASSERT_TRUE(sample::WriteDiskImage(image, disk, test::SmallRecording(5), summary, error)) << error;
    // Each value is a block group and a block number; with three groups these cover groups 0 to 2
    // and a second block inside group 1.
    for (const char* block : {"0,0", "1,0", "2,0", "1,1"}) {
      SCOPED_TRACE(testing::Message() << "v" << version << " --block " << block);
      const test::CliResult play = test::RunCli("play " + image + " --block " + block + " --layout 1 --first " +
                                                    std::to_string(kChannel), dir.Path());
      ASSERT_EQ(play.exitCode, 0) << play.err;
      int64_t presented = 0;
      std::istringstream lines(play.out);
      for (std::string line; std::getline(lines, line);) {
        // Counts play's output lines for the channel by the `"ch":N,` substring; the bool adds 1
        // or 0.
        presented += line.find("\"ch\":" + std::to_string(kChannel) + ",") != std::string::npos;
      }
      const std::string out = dir.File("block.avi");
      const test::CliResult run = test::RunCli("--json export-avi " + image + " --block " + block + " --channel " +
                                                   std::to_string(kChannel) + " " + out, dir.Path());
      // When play presents nothing of the channel from this block, the export must fail with exit
      // 1, and no record is checked.
      if (presented == 0) {
        EXPECT_EQ(run.exitCode, 1) << run.out;
        continue;
      }
      ASSERT_EQ(run.exitCode, 0) << run.err;
      EXPECT_EQ(OneRecord(run)["frames"], presented);
      // An epoch date in stderr would mean a progress line was printed with a zero timestamp
      // before any frame.
      EXPECT_EQ(run.err.find("1970-01-01"), std::string::npos) << "progress before the first frame: " << run.err;
    }
  }
}

// A disk is exported from the chosen block on, through its next block group; sound that crosses into the
// next group goes on as that group recorded it: the G.726 decoder starts afresh with the new recording
// instead of turning it into full-scale clicks.
TEST(ExportAviVerb, ADiskIsExportedFromTheChosenBlockWithEachGroupsOwnSound) {
  SKIP_WITHOUT_FFPROBE();
  test::TempDir dir;
  sample::DiskImageOptions disk;
  // Two groups, each holding the default two-second sample, give the 120 frames expected below, 60
  // per group.
  disk.groups = 2;
  sample::SampleSummary summary;
  std::string error;
  const std::string image = dir.File("disk.img");
  ASSERT_TRUE(sample::WriteDiskImage(image, disk, test::SmallRecording(5), summary, error)) << error;
  const std::string out = dir.File("groups.avi");
  const test::CliResult run =
      test::RunCli("--json export-avi " + image + " --block 0,0 --channel " + std::to_string(kChannel) + " " + out, dir.Path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(OneRecord(run)["frames"], 120);
  const auto streams = avitest::Probe(out);
  ASSERT_TRUE(streams.has_value());
  EXPECT_EQ((*streams)[0].packets, 120);
  // ffmpeg decodes only the audio stream to raw signed 16-bit little-endian PCM on stdout.
  const test::CliResult pcm = test::RunCommand("ffmpeg -v error -i " + out + " -map 0:a -f s16le -", dir.Path());
  ASSERT_EQ(pcm.exitCode, 0) << pcm.err;
  // Both groups recorded the same two seconds of the channel's tone: the second half is the first again.
  const size_t half = pcm.out.size() / 2;
  ASSERT_GT(half, 0u);
  // The halves match only if decoding restarts at the group boundary; state carried over from the
  // first group would alter the start of the second.
  EXPECT_EQ(pcm.out.substr(half), pcm.out.substr(0, half));
}

TEST(ExportAviVerb, FailuresAreReportedWithoutAFileLeft) {
  GeneratedRecording recording(test::SmallRecording(5));
  // Every run uses the recording's directory as its working directory.
  const auto run = [&](const std::string& args) { return test::RunCli(args, recording.Dir().Path()); };
  const std::string file = recording.Path();

  // A single number after --block is a usage error with exit 2, before the file is read as a disk.
  const test::CliResult disk = run("export-avi " + file + " --channel 1 --block 1 " + recording.Dir().File("a.avi"));
  EXPECT_EQ(disk.exitCode, 2);
  EXPECT_NE(disk.err.find("--block wants a block group and a block number"), std::string::npos) << disk.err;

  // An unparsable --from, and a --from later than --to (…300 after …200), are usage errors with
  // exit 2.
  EXPECT_EQ(run("export-avi " + file + " --channel 1 --from yesterday " + recording.Dir().File("a.avi")).exitCode, 2);
  EXPECT_EQ(run("export-avi " + file + " --channel 1 --from 1748779300 --to 1748779200 " + recording.Dir().File("a.avi")).exitCode, 2);

  // A channel with no frames in the recording is a run failure (exit 1), not a usage error.
  const test::CliResult nothing = run("export-avi " + file + " --channel 3 " + recording.Dir().File("a.avi"));
  EXPECT_EQ(nothing.exitCode, 1);
  EXPECT_NE(nothing.err.find("nothing of channel 3 is recorded"), std::string::npos) << nothing.err;

  const test::CliResult unwritable = run("export-avi " + file + " --channel 1 " + recording.Dir().File("missing/a.avi"));
  EXPECT_EQ(unwritable.exitCode, 1);
  // The verb writes to the target name plus ".part"; a missing directory makes creating that file
  // fail with the system's error text.
  EXPECT_NE(unwritable.err.find("cannot create '" + recording.Dir().File("missing/a.avi.part") + "': No such file or directory"),
            std::string::npos)
      << unwritable.err;
  // None of the failing runs above may leave the target file.
  EXPECT_FALSE(fs::exists(recording.Dir().File("a.avi")));
}

// A recording that breaks off, a range that holds nothing, and a codec 0 channel's sound are never
// silently short: what could be read is in the file and the verb says where it stopped (exit 3, as play
// does), nothing exported is a failure without a file, and codec 0 sound is exported as codec 2's.
TEST(ExportAviVerb, PartialAndEmptyResultsAreToldAndCodecZeroKeepsItsSound) {
  SKIP_WITHOUT_FFPROBE();
  test::ScopedTimeZone utc("UTC0");
  sample::SampleOptions options = test::SmallRecording(5);
  options.seconds = 4;
  GeneratedRecording recording(options);
  const std::string cut = recording.Dir().File("cut.backupdb");
  fs::copy_file(recording.Path(), cut);
  // Cutting the file to half its bytes breaks the four-second recording off partway, so reading it
  // ends early.
  fs::resize_file(cut, fs::file_size(cut) / 2);
  const std::string half = recording.Dir().File("half.avi");
  const test::CliResult broken = test::RunCli("export-avi " + cut + " --channel 1 " + half, recording.Dir().Path());
  EXPECT_EQ(broken.exitCode, 3) << broken.err;
  // The stop time is matched only up to the tens digit of its seconds, so any stopping second
  // within that ten-second span passes.
  EXPECT_NE(broken.err.find("could not be read to its end: the export stopped at 2025-06-01 12:00:0"), std::string::npos)
      << broken.err;
  const auto written = avitest::Probe(half);
  ASSERT_TRUE(written.has_value());
  EXPECT_GT((*written)[0].packets, 0);
  // Some frames but fewer than 4 s × 30 = 120.
  EXPECT_LT((*written)[0].packets, 120);

  const std::string none = recording.Dir().File("none.avi");
  const test::CliResult empty =
      test::RunCli("export-avi " + recording.Path() + " --channel 1 --from 1748779100 --to 1748779150 " + none,
                   recording.Dir().Path());
  EXPECT_EQ(empty.exitCode, 1);
  EXPECT_NE(empty.err.find("nothing of channel 1 is recorded from"), std::string::npos) << empty.err;
  EXPECT_FALSE(fs::exists(none));
  // An empty result leaves neither the target nor its .part file.
  EXPECT_FALSE(fs::exists(none + ".part"));

  // A codec 0 sample; its sound must come out as codec 2's IMA ADPCM, with more than the single
  // packet a silent export holds.
  GeneratedRecording codecZero(test::SmallRecording(0));
  const std::string sound = codecZero.Dir().File("zero.avi");
  const test::CliResult zero =
      test::RunCli("--json export-avi " + codecZero.Path() + " --channel 1 " + sound, codecZero.Dir().Path());
  ASSERT_EQ(zero.exitCode, 0) << zero.err;
  const auto streams = avitest::Probe(sound);
  ASSERT_TRUE(streams.has_value());
  ASSERT_EQ(streams->size(), 2u);
  EXPECT_EQ((*streams)[1].type, "audio");
  EXPECT_EQ((*streams)[1].codec, "adpcm_ima_wav");
  EXPECT_GT(OneRecord(zero)["audioChunks"].get<int>(), 1);
}

// The disk fills up during the export: exit 1, the record names the .part, which stays.
TEST(ExportAviVerb, AFullDiskKeepsThePartFile) {
  sample::SampleOptions options = test::SmallRecording(5);
  options.seconds = 10;
  GeneratedRecording recording(options);
  const std::string out = recording.Dir().File("full.avi");
  const std::string log = recording.Dir().File("full.log");
  // Runs the export under RunWithFileSizeLimit(1000000, …); the ten-second export is expected to
  // fail partway through writing.
  const int exitCode = test::RunWithFileSizeLimit(1000000, [&] {
    // std::system goes through the shell, so both stdout and stderr are redirected into the log
    // file.
    const int status = std::system((std::string(ORVANTO_CLI) + " export-avi " + recording.Path() + " --channel 1 " + out +
                                    " >" + log + " 2>&1")
                                       .c_str());
    // The wait status is decoded; a child killed by a signal maps to 255, which fails the
    // exit-code check.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
  });
  EXPECT_EQ(exitCode, 1);
  const std::string output = test::ReadAll(log);
  // Without --json the record is printed as text; its path field must name the kept .part file.
  EXPECT_NE(output.find("path=" + out + ".part"), std::string::npos) << output;
  EXPECT_NE(output.find("could not be completed"), std::string::npos) << output;
  EXPECT_FALSE(fs::exists(out));
  EXPECT_TRUE(fs::exists(out + ".part"));
}

// The BMP holds the picture `decode --crc` gives for the frame the record names.
TEST(SnapshotVerb, SavesThePictureShownAfterSeekingThere) {
  // UTC makes the --at string second kSampleStart + 1, the value the record and the name prefix
  // are checked against.
  test::ScopedTimeZone utc("UTC0");
  GeneratedRecording recording(test::SmallRecording(2));
  const std::string out = recording.Dir().File("shot.bmp");
  const test::CliResult run =
      test::RunCli("--json snapshot " + recording.Path() + " --channel 1 --at '2025-06-01 12:00:01' " + out,
                   recording.Dir().Path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const nlohmann::json record = OneRecord(run);
  EXPECT_EQ(record["path"], out);
  EXPECT_EQ(record["width"], 352);
  EXPECT_EQ(record["height"], 240);
  EXPECT_EQ(record["sec"], kSampleStart + 1);
  const std::string name = record["name"];
  // Only the first 29 characters of the name are fixed: the channel label and the time with dots
  // in place of colons.
  EXPECT_EQ(name.substr(0, 29), "DVR_CH-2_2025-06-01 12.00.01.");
  EXPECT_FALSE(fs::exists(out + ".part"));

  const std::string bmp = test::ReadAll(out);
  // 54 header bytes plus 240 rows of 352 × 3 = 1056 bytes, a multiple of 4 so rows carry no
  // padding: 253494 bytes in all.
  ASSERT_EQ(bmp.size(), 54u + 352 * 240 * 3);
  uLong crc = crc32(0L, Z_NULL, 0);
  // BMP rows are stored bottom-up, so reading from row 239 down to row 0 feeds the CRC top-down.
  for (int y = 239; y >= 0; --y) {  // rows bottom-up
    crc = crc32(crc, reinterpret_cast<const Bytef*>(bmp.data() + 54 + y * 352 * 3), 352 * 3);
  }
  bool found = false;
  for (const Picture& p : DecodedPictures(recording.Path(), recording.Dir())) {
    // The snapshot must match the decoded picture with the same seconds and microseconds; found
    // fails the test if no such picture exists.
    if (p.sec == record["sec"] && p.usec == record["usec"]) {
      EXPECT_EQ(p.crc, static_cast<uint32_t>(crc));
      found = true;
    }
  }
  EXPECT_TRUE(found);
}

TEST(SnapshotVerb, FieldHeightPicturesAreSavedAtFrameHeight) {
  sample::SampleOptions options = test::SmallRecording(5);
  // The field-height pictures must be saved doubled to 480 rows, so the BMP is 704 × 480.
  options.res = 1;  // 704 x 240
  GeneratedRecording recording(options);
  const std::string out = recording.Dir().File("field.bmp");
  const test::CliResult run =
      test::RunCli("--json snapshot " + recording.Path() + " --channel 1 --at " + std::to_string(kSampleStart) + " " + out,
                   recording.Dir().Path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(OneRecord(run)["height"], 480);
  const std::string bmp = test::ReadAll(out);
  // Ensures a full header is present before BmpSize reads from it.
  ASSERT_GE(bmp.size(), 54u);
  EXPECT_EQ(test::BmpSize(bmp), std::make_pair(704, 480));
}

TEST(SnapshotVerb, NoPictureThereIsAnError) {
  GeneratedRecording recording(test::SmallRecording(5));
  const std::string out = recording.Dir().File("none.bmp");
  const test::CliResult run = test::RunCli(
      "snapshot " + recording.Path() + " --channel 1 --at " + std::to_string(kSampleStart + 3600) + " " + out,
      recording.Dir().Path());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("no picture of channel 1"), std::string::npos) << run.err;
  // A failed snapshot leaves no file behind.
  EXPECT_FALSE(fs::exists(out));
}

}  // namespace

}  // namespace orvanto::cli
