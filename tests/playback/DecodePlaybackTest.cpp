// Sample recordings of both stream families played through the real decoders.

#include <gtest/gtest.h>

#include "PlaybackHarness.h"
#include "sample/SampleRecording.h"

namespace orvanto::playback {

namespace {

std::string MakeSample(const fixture::TempDir& dir, int codec, int forgeEvery) {
  sample::SampleOptions options;
  options.channels = 2;
  options.seconds = 2;
  options.codec = codec;
  options.forgeEvery = forgeEvery;
  sample::SampleSummary summary;
  std::string error;
  const std::string path = dir.File("sample" + std::to_string(codec) + ".backupdb");
  EXPECT_TRUE(sample::WriteBackupFile(path, options, summary, error)) << error;
  return path;
}

// Every presented frame of either family becomes its pane's shown picture.
TEST(DecodePlaybackTest, EveryPresentedFrameIsShown) {
  fixture::TempDir dir;
  for (int codec : {5, 0, 2}) {
    PlaybackHarness h;
    h.main.SetDecoding(true);
    int frames = 0;
    int shownAsPresented = 0;
    h.main.SetFrameObserver([&](const stream::FrameHeader& f) {
      ++frames;
      const auto d = h.main.Panes().Pane(f.ch)->Description();
      shownAsPresented += d.ch == f.ch && d.seconds == f.timeSec && d.microseconds == f.timeUsec;
    });
    h.main.OpenFile(MakeSample(dir, codec, 0));
    h.Run();
    EXPECT_GT(frames, 100) << codec;
    EXPECT_EQ(shownAsPresented, frames) << codec;
    EXPECT_EQ(h.Ctrl().State(), PlayState::kStopped);
  }
}

TEST(DecodePlaybackTest, ForgedFramesAreFlaggedOnlyWhileTheCheckIsOn) {
  fixture::TempDir dir;
  const std::string path = MakeSample(dir, 0, 7);
  for (bool check : {true, false}) {
    PlaybackHarness h;
    h.main.SetDecoding(true);
    if (!check) h.main.Command(MainWindowModel::kWatermarkCommand);
    int forged = 0;
    h.main.SetFrameObserver([&](const stream::FrameHeader& f) { forged += h.main.Panes().Pane(f.ch)->StateText() == "Forged"; });
    h.main.OpenFile(path);
    h.Run();
    EXPECT_EQ(forged > 0, check);
  }
}

}  // namespace

}  // namespace orvanto::playback
