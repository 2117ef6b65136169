// The decode and sound verbs against the same frames decoded in process.

#include <gtest/gtest.h>

#include <cstring>
#include <nlohmann/json.hpp>
#include <sstream>

#include <zlib.h>

#include "media/ChannelDecoder.h"
#include "support/CliRun.h"
#include "support/GeneratedRecording.h"

namespace orvanto::cli {

namespace {

using media::ChannelPictureDecoder;
using media::ChannelSoundDecoder;
using test::ChannelSound;
using test::GeneratedRecording;
using test::SmallRecording;
// The in-process side reads kChannel while the CLI is given "--channel 1". The comparisons below
// hold only if both name the same channel.
constexpr int kChannel = test::kSampleChannel;

// Runs each command with the recording's folder as its working directory.
test::CliResult RunCli(const test::TempDir& dir, const std::string& args) { return test::RunCli(args, dir.Path()); }

// With forgeEvery set, some frames come out flagged as forged. The expected records are built in
// process: crc32 seeded with 0 over each decoded picture, plus the frame's seconds, microseconds
// and forged flag.
TEST(DecodeVerb, CrcRecordsMatchThePicturesDecodedInProcess) {
  sample::SampleOptions options = SmallRecording(2);
  options.forgeEvery = 5;
  GeneratedRecording recording(options);
  const test::CliResult run = RunCli(recording.Dir(), "--json decode " + recording.Path() + " --channel 1 --crc");
  ASSERT_EQ(run.exitCode, 0) << run.err;

  std::vector<nlohmann::json> expected;
  ChannelPictureDecoder decoder(24, true, true);
  recording.ForEachFrame(kChannel, [&](const stream::FrameHeader& h, uint8_t* p) {
    ASSERT_TRUE(decoder.Decode(h, p));
    const auto crc = static_cast<uint32_t>(crc32(0L, decoder.Picture().data(), uInt(decoder.Picture().size())));
    expected.push_back({{"sec", h.timeSec}, {"usec", h.timeUsec}, {"crc", crc}, {"forged", decoder.Shown().forged ? 1 : 0}});
  });
  std::istringstream lines(run.out);
  size_t n = 0;
  for (std::string line; std::getline(lines, line); ++n) {
    // Asserting first stops the loop before indexing past the expected records.
    ASSERT_LT(n, expected.size());
    // Lines are compared as parsed JSON, so the order of keys inside a record does not matter.
    EXPECT_EQ(nlohmann::json::parse(line), expected[n]) << line;
  }
  EXPECT_EQ(n, expected.size());
  EXPECT_EQ(n, 60u);

  const test::CliResult unchecked = RunCli(recording.Dir(), "--json decode " + recording.Path() + " --channel 1 --crc --no-watermark");
  ASSERT_EQ(unchecked.exitCode, 0) << unchecked.err;
  EXPECT_EQ(unchecked.out.find("\"forged\":1"), std::string::npos);
  // Together these checks show that the checked run flags at least one forged frame and that
  // "--no-watermark" turns the flag off.
  EXPECT_NE(run.out.find("\"forged\":1"), std::string::npos);
}

// Only frames 0 and 59 are compared byte for byte. Each file is a P6 header followed by 352×240×3
// bytes.
TEST(DecodeVerb, PpmFilesHoldThePicturesInRgb) {
  GeneratedRecording recording(SmallRecording(5));
  const std::string dir = recording.Dir().File("ppm");
  const test::CliResult run = RunCli(recording.Dir(), "decode " + recording.Path() + " --channel 1 --ppm " + dir);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "");
  ChannelPictureDecoder decoder(24, true, true);
  int n = 0;
  recording.ForEachFrame(kChannel, [&](const stream::FrameHeader& h, uint8_t* p) {
    ASSERT_TRUE(decoder.Decode(h, p));
    if (n == 0 || n == 59) {
      const std::string ppm = test::ReadAll(dir + "/ch1_" + std::to_string(n) + ".ppm");
      const std::string header = "P6\n352 240\n255\n";
      ASSERT_EQ(ppm.size(), header.size() + 352 * 240 * 3);
      EXPECT_EQ(ppm.substr(0, header.size()), header);
      std::string rgb(decoder.Picture().size(), '\0');
      for (size_t i = 0; i < rgb.size(); i += 3) {
        // The decoder's picture stores each pixel's bytes in the reverse of PPM's order, so bytes
        // 0 and 2 of every pixel are swapped.
        rgb[i] = char(decoder.Picture()[i + 2]), rgb[i + 1] = char(decoder.Picture()[i + 1]), rgb[i + 2] = char(decoder.Picture()[i]);
      }
      EXPECT_TRUE(ppm.substr(header.size()) == rgb) << "picture " << n;
    }
    ++n;
  });
  EXPECT_TRUE(std::filesystem::exists(dir + "/ch1_59.ppm"));
  // 60 frames are numbered 0 to 59, so no file numbered 60 may exist.
  EXPECT_FALSE(std::filesystem::exists(dir + "/ch1_60.ppm"));
}

// A run with no output option, or with two, fails. "--null" alone decodes, succeeds and prints
// nothing.
TEST(DecodeVerb, WantsExactlyOneOutput) {
  GeneratedRecording recording(SmallRecording(5));
  EXPECT_NE(RunCli(recording.Dir(), "decode " + recording.Path() + " --channel 1").exitCode, 0);
  EXPECT_NE(RunCli(recording.Dir(), "decode " + recording.Path() + " --channel 1 --crc --null").exitCode, 0);
  const test::CliResult quiet = RunCli(recording.Dir(), "decode " + recording.Path() + " --channel 1 --null");
  EXPECT_EQ(quiet.exitCode, 0) << quiet.err;
  EXPECT_EQ(quiet.out, "");
}

// Two codecs are tested, 5 and 2. The header fields are read at fixed offsets: 20 format, 22
// channels, 24 rate, 34 bits, 40 data size. memcpy reads them in the host's byte order.
TEST(SoundVerb, WritesTheDecodedSoundAsAMonoWav) {
  for (const int codec : {5, 2}) {
    SCOPED_TRACE(codec);
    GeneratedRecording recording(SmallRecording(codec));
    const std::string wav = recording.Dir().File("ch1.wav");
    const test::CliResult run = RunCli(recording.Dir(), "sound " + recording.Path() + " --channel 1 " + wav);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string bytes = test::ReadAll(wav);
    ASSERT_GE(bytes.size(), 44u);
    uint32_t rate = 0, dataBytes = 0;
    uint16_t format = 0, channels = 0, bits = 0;
    std::memcpy(&format, &bytes[20], 2);
    std::memcpy(&channels, &bytes[22], 2);
    std::memcpy(&rate, &bytes[24], 4);
    std::memcpy(&bits, &bytes[34], 2);
    std::memcpy(&dataBytes, &bytes[40], 4);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(format, 1);
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(bits, 16);
    EXPECT_EQ(int(rate), ChannelSoundDecoder::SampleRate(uint16_t(codec)));
    const std::vector<int16_t> expected = ChannelSound(recording, kChannel);
    ASSERT_EQ(dataBytes, expected.size() * 2);
    // The file size must be exactly 44 header bytes plus the data, so no other chunk follows.
    ASSERT_EQ(bytes.size(), 44 + size_t(dataBytes));
    EXPECT_EQ(std::memcmp(&bytes[44], expected.data(), dataBytes), 0);
  }
}

// With audio turned off the verb must exit 1, say so, and leave no WAV file behind.
TEST(SoundVerb, ChannelWithoutSoundFails) {
  sample::SampleOptions options = SmallRecording(5);
  options.audio = false;
  GeneratedRecording recording(options);
  const test::CliResult run = RunCli(recording.Dir(), "sound " + recording.Path() + " --channel 1 " + recording.Dir().File("x.wav"));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("has no sound"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(recording.Dir().File("x.wav")));
}

}  // namespace

}  // namespace orvanto::cli
