// The AVI export as the frame presenter feeds it: which bytes of a presented frame go into the file,
// when sound goes in, and how the export continues in a new file or ends.

#include "viewer/AviExport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "export/AviRecords.h"
#include "foundation/Diagnostics.h"
#include "support/AviFiles.h"
#include "support/TestSupport.h"

namespace orvanto::playback {

using viewer::AviExport;


namespace {

namespace fs = std::filesystem;

constexpr int kPane = 2;

struct Family {
  const char* name;
  uint16_t codec;
  uint32_t blockBytes;  // stored sound block
  uint32_t chunkBytes;  // audio chunk in the file
  int frameBlocks;      // blocks that last about one frame at 30 frames a second (32 ms, 34 ms)
};

class AviExportTest : public ::testing::Test {
 protected:
  AviExportTest() { SetFormat(704, 480, 0, 5); }

  // What the frame path leaves in the pane before the export starts or continues.
  void SetFormat(int width, int height, uint8_t ips, uint16_t codec) {
    display::PaneModel& pane = *panes.Pane(kPane);
    pane.SetPictureFormat(width, height, ips);
    pane.SetStreamCode(codec);
  }

  bool Start(exporting::AviIndexLimits limits = {}) {
    avi = std::make_unique<AviExport>(panes, limits);
    avi->SetFailureObserver([this] { ++failures; });
    return avi->Start(kPane, [this](const display::PaneModel&, int) { return path; });
  }

  // A frame of the exported channel, `mark` frames (at 30 a second) after the first: video bytes tell the
  // frame apart, sound is `blocks` blocks.
  void Feed(uint16_t codec, bool key, int blocks, uint32_t blockBytes, uint8_t mark) {
    stream::FrameHeader h;
    h.ch = kPane;
    h.codec = codec;
    h.timeSec = 1000;
    h.timeUsec = mark * 33333;
    const std::vector<uint8_t> video(1001, mark);
    std::vector<uint8_t> sound(static_cast<size_t>(blocks) * blockBytes);
    for (size_t i = 0; i < sound.size(); ++i) sound[i] = static_cast<uint8_t>(i * 7 + mark);
    avi->Write({h, key, video, sound});
  }

  std::vector<avitest::Chunk> Chunks(const std::string& file, const std::string& id) {
    return avitest::Find(avitest::WalkChunks(file), id);
  }

  test::TempDir dir;
  display::PaneGrid panes;
  std::string path = dir.File("export.avi");
  std::unique_ptr<AviExport> avi;
  int failures = 0;
};

class AviExportSoundTest : public AviExportTest, public ::testing::WithParamInterface<Family> {};

// Nothing before the first key frame; then the video, and each sound block as one chunk after it.
TEST_P(AviExportSoundTest, SoundFollowsTheVideoFromTheFirstKeyFrame) {
  const Family f = GetParam();
  SetFormat(352, 240, 0, f.codec);
  ASSERT_TRUE(Start());
  Feed(f.codec, false, 2, f.blockBytes, 1);  // before any key frame: neither picture nor sound
  Feed(f.codec, true, f.frameBlocks, f.blockBytes, 2);
  Feed(f.codec, false, 1, f.blockBytes, 3);
  Feed(f.codec, false, 0, f.blockBytes, 4);
  ASSERT_TRUE(avi->Stop());
  const int64_t chunks = f.frameBlocks + 1;
  ASSERT_EQ(avi->Files().size(), 1u);
  EXPECT_EQ(avi->Files()[0].frames, 3);
  EXPECT_EQ(avi->Files()[0].audioChunks, chunks);
  EXPECT_TRUE(avi->Files()[0].complete);
  EXPECT_FALSE(fs::exists(path + ".part"));

  const auto video = Chunks(path, "00dc");
  ASSERT_EQ(video.size(), 3u);
  EXPECT_EQ(avitest::ReadAt(path, video[0].DataAt(), 1), std::string(1, '\x02'));
  const auto sound = Chunks(path, "01wb");
  ASSERT_EQ(sound.size(), static_cast<size_t>(chunks));
  // The chunks come in frame order, each frame's sound after its video.
  EXPECT_LT(video[0].headerAt, sound[0].headerAt);
  EXPECT_LT(sound[static_cast<size_t>(f.frameBlocks) - 1].headerAt, video[1].headerAt);
  for (const auto& chunk : sound) EXPECT_EQ(chunk.size, f.chunkBytes);

  // IMA blocks go in as stored; G.726 blocks as the samples a decoder of the export's own makes.
  std::vector<uint8_t> firstBlocks(2 * f.blockBytes);
  for (size_t i = 0; i < firstBlocks.size(); ++i) firstBlocks[i] = static_cast<uint8_t>(i * 7 + 2);
  std::string expected(firstBlocks.begin(), firstBlocks.end());
  if (f.codec == 5) {
    media::ChannelSoundDecoder decoder;
    std::vector<int16_t> samples;
    stream::FrameHeader h;
    h.codec = 5;
    decoder.Decode(h, firstBlocks, samples);
    expected.assign(reinterpret_cast<const char*>(samples.data()), samples.size() * 2);
  }
  EXPECT_EQ(avitest::ReadAt(path, sound[0].DataAt(), f.chunkBytes) + avitest::ReadAt(path, sound[1].DataAt(), f.chunkBytes),
            expected);
}

INSTANTIATE_TEST_SUITE_P(Families, AviExportSoundTest,
                         ::testing::Values(Family{"G726", 5, 48, 256, 4}, Family{"Ima", 2, 16, 16, 11}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(AviExportTest, OnlyTheExportedChannelWhileItRuns) {
  ASSERT_TRUE(Start());
  EXPECT_TRUE(avi->Running());
  EXPECT_EQ(avi->PaneIndex(), kPane);
  EXPECT_TRUE(avi->Accepts(kPane));
  EXPECT_FALSE(avi->Accepts(kPane + 1));
  EXPECT_FALSE(avi->Start(kPane, [](const display::PaneModel&, int) { return std::string("/tmp/other.avi"); }));
  ASSERT_TRUE(avi->Stop());
  EXPECT_FALSE(avi->Accepts(kPane));
  EXPECT_FALSE(avi->Stop());
}

// A size or rate change closes the file and goes on in one of the new format under a name of its own.
TEST_F(AviExportTest, AFormatChangeContinuesInAFileOfTheNewFormat) {
  ASSERT_TRUE(Start());
  Feed(5, true, 0, 48, 1);
  SetFormat(352, 240, 3, 5);
  avi->FormatChanged();
  Feed(5, true, 0, 48, 2);
  ASSERT_TRUE(avi->Stop());
  const auto files = avi->Files();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].path, path);
  EXPECT_EQ(files[1].path, dir.File("export_2.avi"));
  const auto first = avitest::ReadRecord<exporting::MainAviHeader>(path, Chunks(path, "avih")[0].DataAt());
  const auto second = avitest::ReadRecord<exporting::MainAviHeader>(files[1].path, Chunks(files[1].path, "avih")[0].DataAt());
  EXPECT_EQ(first.dwWidth, 704u);
  EXPECT_EQ(first.dwMicroSecPerFrame, 33333u);
  EXPECT_EQ(second.dwWidth, 352u);
  EXPECT_EQ(second.dwHeight, 240u);
  EXPECT_EQ(second.dwMicroSecPerFrame, 236406u);
  EXPECT_EQ(failures, 0);
}

// A file's sound starts where its first sound lies by the frame's time, counted from the file's first
// picture: a frame's sound ends one frame time after the frame, so sound shorter than that starts later
// (silent chunks first) and longer sound reaches back before the picture (its first chunks left out).
TEST_P(AviExportSoundTest, TheFirstSoundIsPlacedByItsFrameFromTheFirstPicture) {
  const Family f = GetParam();
  struct Case {
    int blocks;      // in the key frame
    int64_t chunks;  // written for them
  };
  // 33,333 us a frame. G.726: 8,000 us a block of 128 samples (16,000 a second); IMA: 3,125 us a block
  // of 25 samples, counted in the file at 7,907 samples a second (whole chunks, rounded towards 0).
  const Case cases[] = {
      {1, f.codec == 5 ? 3 + 1 : 9 + 1},    // starts 25,333 us / 30,208 us after the picture
      {8, f.codec == 5 ? 8 - 3 : 8 + 2},    // G.726 reaches back 30,667 us; IMA starts 8,333 us late
      {f.frameBlocks, f.frameBlocks},       // one frame of sound: at the picture
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blocks);
    SetFormat(352, 240, 0, f.codec);
    ASSERT_TRUE(Start());
    Feed(f.codec, true, c.blocks, f.blockBytes, 0);
    ASSERT_TRUE(avi->Stop());
    EXPECT_EQ(avi->Files()[0].audioChunks, c.chunks);
  }
}

// With room for one standard index per stream, every key frame after the first starts a new file,
// and that file begins with it: no frame is lost at the cut.
TEST_F(AviExportTest, AFullFileContinuesWithTheFrameThatDidNotFit) {
  foundation::diag::Capture diagnostics;
  ASSERT_TRUE(Start({1, UINT32_MAX}));
  for (int gop = 0; gop < 3; ++gop) {
    for (int i = 0; i < 3; ++i) Feed(5, i == 0, 4, 48, static_cast<uint8_t>(gop * 3 + i));
  }
  ASSERT_TRUE(avi->Stop());
  const auto files = avi->Files();
  ASSERT_EQ(files.size(), 3u);
  for (size_t n = 0; n < files.size(); ++n) {
    SCOPED_TRACE(files[n].path);
    EXPECT_TRUE(files[n].complete);
    EXPECT_EQ(files[n].frames, 3);
    EXPECT_EQ(files[n].audioChunks, 12);
    const auto video = Chunks(files[n].path, "00dc");
    ASSERT_EQ(video.size(), 3u);
    EXPECT_EQ(avitest::ReadAt(files[n].path, video[0].DataAt(), 1), std::string(1, static_cast<char>(n * 3)));
  }
  EXPECT_EQ(failures, 0);
}

// The disk fills up: the export ends, the observer is told, and the file stays as .part.
TEST_F(AviExportTest, AFailedWriteEndsTheExportAndKeepsThePartFile) {
  const int outcome = test::RunWithFileSizeLimit(3000000, [&] {
    foundation::diag::Capture diagnostics;
    if (!Start()) return 1;
    stream::FrameHeader h;
    h.ch = kPane;
    h.codec = 5;
    const std::vector<uint8_t> video(100000, 9);
    for (int i = 0; i < 100 && avi->Running(); ++i) avi->Write({h, i % 10 == 0, video, {}});
    if (avi->Running()) return 2;
    if (failures != 1) return 3;
    if (avi->Files().size() != 1 || avi->Files()[0].complete) return 4;
    return 0;
  });
  EXPECT_EQ(outcome, 0);
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(fs::exists(path + ".part"));
}

TEST_F(AviExportTest, AFileThatCannotBeStartedIsReported) {
  foundation::diag::Capture diagnostics;
  path = dir.File("missing/export.avi");
  EXPECT_FALSE(Start());
  EXPECT_FALSE(avi->Running());
}

}  // namespace

}  // namespace orvanto::playback
