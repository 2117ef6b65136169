// Sample recordings played and exported as in the viewer: the exported files are read by ffprobe and
// decoded by ffmpeg to the pictures the panes showed; a size change of a codec 5 stream continues the
// export in a new file; and the export starts and stops on the UI thread while the real timer feeds it.

#include <gtest/gtest.h>

#include <zlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "viewer/PlaybackHarness.h"
#include "backup/BackupFileHeader.h"
#include "foundation/Diagnostics.h"
#include "backup/BackupFileWriter.h"
#include "sample/ChannelStream.h"
#include "sample/GopPlan.h"
#include "support/AviFiles.h"
#include "support/GeneratedRecording.h"

namespace orvanto::playback {

using viewer::AviExport;
using viewer::SaveCommands;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

#define SKIP_WITHOUT_FFPROBE()                                     \
  if (!avitest::HaveFfprobe()) {                                   \
    GTEST_SKIP() << "ffprobe and ffmpeg are needed for this test"; \
  }

uint32_t ShownCrc(const display::PaneModel& pane) {
  uLong crc = crc32(0L, Z_NULL, 0);
  pane.WithShownPicture([&](const uint8_t* picture, const display::PictureDescription& d, int stride) {
    for (int y = 0; picture && y < d.height; ++y) {
      crc = crc32(crc, picture + static_cast<size_t>(y) * static_cast<size_t>(stride), static_cast<uInt>(d.width * 3));
    }
  });
  return static_cast<uint32_t>(crc);
}

// The viewer's model with real decoders, the documents folder in a scratch folder.
class ExportPlayback {
 public:
  explicit ExportPlayback(player::ClockMode clockMode = player::ClockMode::kManual)
      : h(Options(clockMode)) {
    fs::create_directories(docs);
    h.main.SetDecoding(true);
  }

  ViewerSession::Options Options(player::ClockMode clockMode) {
    ViewerSession::Options options = HeadlessOptions();
    options.clockMode = clockMode;
    options.save.documentsFolder = docs;
    return options;
  }

  // Opens the file with the channel alone and plays until its pane shows a picture.
  void OpenAlone(const std::string& path, int channel) {
    h.Open(path);
    ASSERT_TRUE(h.Ctrl().IsOpen());
    h.main.Panes().SetLayout(1, channel);
    for (int i = 0; i < 400 && !h.main.Panes().Pane(channel)->ShowingPicture(); ++i) h.Ticks(1);
    ASSERT_TRUE(h.main.Panes().Pane(channel)->ShowingPicture());
  }

  test::TempDir dir;
  const std::string docs = dir.File("Documents");
  PlaybackHarness h;
};

struct Case {
  const char* name;
  int codec;
  bool audio;
  const char* audioCodec;
};

class ExportPlaybackTest : public ::testing::TestWithParam<Case> {};

// The export starts while a GOP is shown: the file begins with the next key frame, and from there
// holds every picture the pane showed, which ffmpeg decodes to the same bytes.
TEST_P(ExportPlaybackTest, TheFileHoldsThePicturesThePaneShowed) {
  SKIP_WITHOUT_FFPROBE();
  const Case c = GetParam();
  sample::SampleOptions options = test::SmallRecording(c.codec);
  options.seconds = 3;
  options.audio = c.audio;
  test::GeneratedRecording recording(options);
  ExportPlayback run;
  run.OpenAlone(recording.Path(), test::kSampleChannel);

  std::vector<uint32_t> shown;
  std::atomic<bool> exporting{false};
  run.h.main.SetFrameObserver([&](const stream::FrameHeader& h, const playback::PlaybackStatus&) {
    if (h.ch != test::kSampleChannel || !exporting.load()) return;
    if (shown.empty() && !(h.type & stream::kFrameI)) return;
    shown.push_back(ShownCrc(*run.h.main.Panes().Pane(h.ch)));
  });
  run.h.main.RunCommand(viewer::Command::kAvi);
  exporting.store(true);
  run.h.Run();
  run.h.main.RunCommand(viewer::Command::kAvi);
  EXPECT_EQ(run.h.ui.MessageTexts(), (std::vector<std::string>{"AVI Start", "Success."}));

  const auto files = run.h.main.Save().Export().Files();
  ASSERT_EQ(files.size(), 1u);
  ASSERT_TRUE(files[0].complete);
  EXPECT_EQ(files[0].frames, static_cast<int64_t>(shown.size()));
  EXPECT_GE(shown.size(), 60u);  // two GOPs at least
  const auto streams = avitest::Probe(files[0].path);
  ASSERT_TRUE(streams.has_value());
  ASSERT_EQ(streams->size(), c.audioCodec ? 2u : 1u);
  EXPECT_EQ((*streams)[0].type, "video");
  EXPECT_EQ((*streams)[0].codec, "h264");
  EXPECT_EQ((*streams)[0].packets, static_cast<int64_t>(shown.size()));
  EXPECT_NEAR((*streams)[0].duration, static_cast<double>(shown.size()) / 30, 0.001);
  if (c.audioCodec) {
    EXPECT_EQ((*streams)[1].type, "audio");
    EXPECT_EQ((*streams)[1].codec, c.audioCodec);
    // Without sound the file still gets one silent chunk, so that its audio stream is valid.
    EXPECT_EQ((*streams)[1].packets, c.audio ? files[0].audioChunks : 1);
    if (c.audio) {
      EXPECT_NEAR((*streams)[1].duration, (*streams)[0].duration, 0.2);
    }
  }
  EXPECT_EQ(avitest::DecodedPictureCrcs(files[0].path, 352, 240), shown);
}

INSTANTIATE_TEST_SUITE_P(Families, ExportPlaybackTest,
                         ::testing::Values(Case{"G726", 5, true, "pcm_s16le"}, Case{"Ima", 2, true, "adpcm_ima_wav"},
                                           Case{"G726Silent", 5, false, "pcm_s16le"},
                                           Case{"ImaSilent", 2, false, "adpcm_ima_wav"}),
                         [](const auto& param) { return std::string(param.param.name); });

// One codec 5 channel: 2 s at 352 x 240, then 2 s at 704 x 480.
void WriteSizeChange(const std::string& path) {
  sample::SampleOptions first;
  first.channels = 1;
  first.seconds = 2;
  first.codec = 5;
  first.res = 2;
  first.start = test::kSampleStart;
  sample::SampleOptions second = first;
  second.res = 0;
  second.start = first.start + first.seconds;
  const std::vector<sample::PlannedGop> plans[] = {sample::PlanGops(first, {}), sample::PlanGops(second, {})};
  backup::BackupFileHeader hdr;
  hdr.m_codec = 5;
  hdr.m_maxChannel = 4;
  hdr.m_channel = 1;
  hdr.m_gopCount = static_cast<uint32_t>(plans[0].size() + plans[1].size());
  backup::BackupFileWriter writer;
  ASSERT_TRUE(writer.Open(path, hdr));
  const sample::SampleOptions* options[] = {&first, &second};
  for (int part = 0; part < 2; ++part) {
    sample::ChannelStream stream(0, *options[part], nullptr);
    for (const sample::PlannedGop& gop : plans[part]) {
      std::vector<sample::SampleFrame> frames = stream.MakeGop(gop);
      const sample::GopImage image = sample::BuildVersion4GopImage(frames, static_cast<uint32_t>(writer.NextPosition()));
      ASSERT_TRUE(writer.Add(image.hdr, image.bytes));
    }
  }
  ASSERT_TRUE(writer.Finish());
}

TEST(ExportFormatChangeTest, ASizeChangeContinuesInANewFileWithoutAMessage) {
  SKIP_WITHOUT_FFPROBE();
  ExportPlayback run;
  const std::string path = run.dir.File("change.backupdb");
  WriteSizeChange(path);
  run.OpenAlone(path, 0);
  run.h.main.RunCommand(viewer::Command::kAvi);
  run.h.Run();
  run.h.main.RunCommand(viewer::Command::kAvi);
  EXPECT_EQ(run.h.ui.MessageTexts(), (std::vector<std::string>{"AVI Start", "Success."}));
  const auto files = run.h.main.Save().Export().Files();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_NE(files[0].path, files[1].path);
  const std::pair<int, int> sizes[] = {{352, 240}, {704, 480}};
  for (size_t n = 0; n < files.size(); ++n) {
    SCOPED_TRACE(files[n].path);
    EXPECT_TRUE(files[n].complete);
    EXPECT_EQ(files[n].frames, n == 0 ? 30 : 60);  // the first file from the second GOP on
    const auto decoded = avitest::DecodedPictureCrcs(files[n].path, sizes[n].first, sizes[n].second);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(static_cast<int64_t>(decoded->size()), files[n].frames);
  }
}

// Start and stop on the UI thread while the player's thread presents frames into the export.
TEST(ExportRealTimerTest, StartAndStopWhileTheTimerFeedsTheExport) {
  SKIP_WITHOUT_FFPROBE();
  sample::SampleOptions options = test::SmallRecording(5);
  options.channels = 1;
  options.seconds = 30;  // long enough that a slow (sanitized) run never plays to the end
  test::GeneratedRecording recording(options);
  ExportPlayback run(player::ClockMode::kThread);
  run.h.main.Presenter().SetExportOnly(true);
  run.h.main.OpenFile(recording.Path());
  ASSERT_TRUE(run.h.loop.RunUntil([&] { return run.h.main.Status().recordingsOpened == 1; }, 30s));
  run.h.main.Panes().SetLayout(1, 0);  // once the grid the recording opened with is set up
  const display::PaneModel& pane = *run.h.main.Panes().Pane(0);
  ASSERT_TRUE(run.h.loop.RunUntil([&] { return pane.ShowingPicture(); }, 30s));
  for (int i = 0; i < 4; ++i) {
    run.h.main.RunCommand(viewer::Command::kAvi);
    run.h.loop.RunUntil([] { return false; }, 300ms);
    run.h.main.RunCommand(viewer::Command::kAvi);
    const auto files = run.h.main.Save().Export().Files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(files[0].complete);
    EXPECT_TRUE(avitest::Probe(files[0].path).has_value());
  }
  run.h.Player().Shutdown();
  const auto texts = run.h.ui.MessageTexts();
  ASSERT_EQ(texts.size(), 8u);
  for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(texts[i], i % 2 == 0 ? "AVI Start" : "Success.");
}

}  // namespace

}  // namespace orvanto::playback
