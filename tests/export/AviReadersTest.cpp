// Files of the export as other programs read them: ffprobe must see the right streams, frame counts
// and durations and our OpenDML indexes; ffmpeg must decode a file past the RIFF extension whole.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/AviFiles.h"
#include "export/AviFile.h"
#include "stream/FrameRate.h"
#include "support/TestSupport.h"

namespace orvanto::exporting {

namespace {

using Result = AviFile::WriteResult;

#define SKIP_WITHOUT_FFPROBE()                                   \
  if (!avitest::HaveFfprobe()) {                                 \
    GTEST_SKIP() << "ffprobe and ffmpeg are needed for this test"; \
  }

struct Family {
  const char* name;
  uint16_t streamCode;
  const char* audioCodec;  // as ffprobe names it
  int64_t samplesInHeader;  // blocks of 25 samples for IMA ADPCM, samples for PCM
};

class AviProbeTest : public ::testing::TestWithParam<Family> {};

// 90 frames at 30 per second (3 GOPs) and 3 s of sound.
TEST_P(AviProbeTest, StreamsFramesAndDurationAsWritten) {
  SKIP_WITHOUT_FFPROBE();
  const Family family = GetParam();
  test::TempDir dir;
  const std::string path = dir.File("export.avi");
  const std::vector<avitest::VideoFrame> gop = avitest::MakeGop(352, 240, 30);
  const AudioFormat audio = AudioFormatForStreamCode(family.streamCode);
  const auto sound = family.streamCode == 2 ? avitest::ImaBlocks(949)    // 949 x 25 / 7907 s
                     : family.streamCode == 5 ? avitest::PcmChunks(375)  // 375 x 128 / 16000 s
                                              : std::vector<std::vector<uint8_t>>{};
  AviFile file;
  ASSERT_TRUE(file.open(path, 0, 352, 240, stream::FramesPerSecond(0), audio));
  size_t next = 0;
  for (int i = 0; i < 90; ++i) {
    const avitest::VideoFrame& frame = gop[i % gop.size()];
    ASSERT_EQ(file.writeVideo(frame.bytes, frame.key), Result::kWritten);
    for (; next < sound.size() * (i + 1) / 90; ++next) {
      ASSERT_EQ(file.writeAudio(sound[next]), Result::kWritten);
    }
  }
  ASSERT_TRUE(file.close());

  const auto streams = avitest::Probe(path);
  ASSERT_TRUE(streams.has_value());
  ASSERT_EQ(streams->size(), sound.empty() ? 1u : 2u);
  const avitest::ProbedStream& video = (*streams)[0];
  EXPECT_EQ(video.type, "video");
  EXPECT_EQ(video.codec, "h264");
  EXPECT_EQ(video.frames, 90);
  EXPECT_EQ(video.packets, 90);
  EXPECT_NEAR(video.duration, 3.0, 0.001);
  if (!sound.empty()) {
    const avitest::ProbedStream& sounds = (*streams)[1];
    EXPECT_EQ(sounds.type, "audio");
    EXPECT_EQ(sounds.codec, family.audioCodec);
    EXPECT_EQ(sounds.packets, static_cast<int64_t>(sound.size()));
    EXPECT_EQ(sounds.frames, family.samplesInHeader);  // the header's length, in the stream's ticks
    EXPECT_EQ(sounds.sampleRate, static_cast<int>(audio.rate));
    EXPECT_NEAR(sounds.duration, 3.0, 0.005);
  }
  // Every picture decodes without a complaint.
  const avitest::CommandOutput decoded = avitest::Run("ffmpeg -nostdin -v error -i '" + path + "' -f null -");
  EXPECT_TRUE(decoded.ok);
  EXPECT_EQ(decoded.text, "");
}

INSTANTIATE_TEST_SUITE_P(Families, AviProbeTest,
                         ::testing::Values(Family{"VideoOnly", 1, "", 0}, Family{"Ima", 2, "adpcm_ima_wav", 949},
                                           Family{"Pcm", 5, "pcm_s16le", 375 * 128}),
                         [](const auto& test) { return std::string(test.param.name); });

// ffprobe reads the streams through our super indexes ("indx", index of indexes) and the standard
// indexes ("ixNN", index of chunks) they point at.
TEST(AviProbeIndexTest, TraceShowsTheSuperAndStandardIndexes) {
  SKIP_WITHOUT_FFPROBE();
  test::TempDir dir;
  const std::string path = dir.File("export.avi");
  AviFile file;
  ASSERT_TRUE(file.open(path, 0, 352, 240, 30, AudioFormatForStreamCode(2)));
  const auto gop = avitest::MakeGop(352, 240, 30);
  const auto sound = avitest::ImaBlocks(4100);
  for (int i = 0; i < 30; ++i) {
    ASSERT_EQ(file.writeVideo(gop[i].bytes, gop[i].key), Result::kWritten);
  }
  for (const auto& block : sound) {
    ASSERT_EQ(file.writeAudio(block), Result::kWritten);
  }
  ASSERT_TRUE(file.close());
  const std::string trace = avitest::Run("ffprobe -v trace '" + path + "'").text;
  auto count = [&](const std::string& needle) {
    size_t n = 0;
    for (size_t at = trace.find(needle); at != std::string::npos; at = trace.find(needle, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("index_type:0"), 2u) << trace.substr(0, 4000);  // one super index per stream
  EXPECT_EQ(count("index_type:1"), 3u);  // ix00, and ix01 twice for 4,100 sound chunks
  EXPECT_NE(trace.find("entries_in_use:30 chunk_id:63643030"), std::string::npos);    // "00dc"
  EXPECT_NE(trace.find("entries_in_use:4028 chunk_id:62773130"), std::string::npos);  // "01wb"
  EXPECT_NE(trace.find("entries_in_use:72 chunk_id:62773130"), std::string::npos);
}

// A file over 1 GiB from a small repeated GOP whose key frames (1920 x 1088, about 3 MiB each) are
// larger than the writer's buffer: it continues in "RIFF"/"AVIX" past 0x3F000000 bytes and ffmpeg
// reads it whole.
TEST(AviLargeFileTest, PastTheRiffExtensionFfmpegReadsItWhole) {
  SKIP_WITHOUT_FFPROBE();
  test::TempDir dir;
  const std::string path = dir.File("large.avi");
  const auto gop = avitest::MakeGop(1920, 1088, 2);
  const auto sound = avitest::ImaBlocks(21);
  AviFile file;
  ASSERT_TRUE(file.open(path, 0, 1920, 1088, 30, AudioFormatForStreamCode(2)));
  int frames = 0;
  for (uint64_t bytes = 0; bytes < (uint64_t{1} << 30) + (64 << 20); ++frames) {
    const auto& frame = gop[frames % gop.size()];
    ASSERT_EQ(file.writeVideo(frame.bytes, frame.key), Result::kWritten);
    bytes += frame.bytes.size();
    for (int k = frames % 2 * 10; k < frames % 2 * 10 + 10 + frames % 2; ++k) {  // 21 blocks per 2 frames
      ASSERT_EQ(file.writeAudio(sound[k]), Result::kWritten);
    }
  }
  ASSERT_TRUE(file.close());
  ASSERT_GT(std::filesystem::file_size(path), uint64_t{1} << 30);

  const std::vector<avitest::Chunk> chunks = avitest::WalkChunks(path);
  const auto riffs = avitest::Find(chunks, "RIFF");
  ASSERT_EQ(riffs.size(), 2u);
  EXPECT_EQ(riffs[0].listType, "AVI ");
  EXPECT_EQ(riffs[1].listType, "AVIX");
  EXPECT_GT(riffs[0].size, 0x3F000000u);
  EXPECT_EQ(avitest::Find(chunks, "LIST", "movi").size(), 2u);
  EXPECT_EQ(avitest::Find(chunks, "JUNK").size(), 2u);  // before the first movi and at the end of the first RIFF
  EXPECT_EQ(avitest::Find(chunks, "00dc").size(), static_cast<size_t>(frames));

  const avitest::CommandOutput decoded = avitest::Run("ffmpeg -nostdin -v error -i '" + path + "' -f null -");
  EXPECT_TRUE(decoded.ok);
  EXPECT_EQ(decoded.text, "");
  const auto streams = avitest::Probe(path);
  ASSERT_TRUE(streams.has_value());
  ASSERT_EQ(streams->size(), 2u);
  EXPECT_EQ((*streams)[0].packets, frames);
  EXPECT_EQ((*streams)[1].packets, frames / 2 * 21 + frames % 2 * 10);
  std::filesystem::remove(path);
}

}  // namespace

}  // namespace orvanto::exporting
