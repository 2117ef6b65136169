// Sample recordings of both stream families played through the real decoders.

#include <gtest/gtest.h>

#include <zlib.h>

#include "viewer/PlaybackHarness.h"
#include "support/BFrameRecording.h"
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
    h.main.SetFrameObserver([&](const stream::FrameHeader& f, const playback::PlaybackStatus&) {
      ++frames;
      const auto d = h.main.Panes().Pane(f.ch)->Description();
      shownAsPresented += d.ch == f.ch && d.seconds == f.timeSec && d.microseconds == f.timeUsec;
    });
    h.Open(MakeSample(dir, codec, 0));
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
    if (!check) h.main.RunCommand(viewer::Command::kWatermark);
    int forged = 0;
    h.main.SetFrameObserver([&](const stream::FrameHeader& f, const playback::PlaybackStatus&) { forged += h.main.Panes().Pane(f.ch)->StateText() == "Forged"; });
    h.Open(path);
    h.Run();
    EXPECT_EQ(forged > 0, check);
  }
}

// Every picture channel 0's pane shows, with the time it is shown with.
class ShownPictures {
 public:
  explicit ShownPictures(display::PaneModel& pane) : pane_(pane) {
    pane_.SetRedrawObserver([this](int) { Record(); });
  }
  ~ShownPictures() { pane_.SetRedrawObserver(nullptr); }
  std::vector<test::BFramePicture> pictures;

 private:
  void Record() {
    pane_.WithShownPicture([this](const uint8_t* picture, const display::PictureDescription& d, int stride) {
      if (!picture || (!pictures.empty() && pictures.back().sec == d.seconds && pictures.back().usec == d.microseconds)) {
        return;
      }
      uLong crc = crc32(0L, Z_NULL, 0);
      for (int y = 0; y < d.height; ++y) {
        crc = crc32(crc, picture + static_cast<size_t>(y) * static_cast<size_t>(stride), static_cast<uInt>(d.width * 3));
      }
      pictures.push_back({d.seconds, d.microseconds, static_cast<uint32_t>(crc)});
    });
  }

  display::PaneModel& pane_;
};

// Played forward, a B-frame stream shows every picture ffmpeg shows, in its order, each with the stored
// time the pairing rule gives it.
TEST(DecodePlaybackTest, EveryBFramePictureIsShownInOrderWithItsTime) {
  SKIP_WITHOUT_X264();
  PlaybackHarness h;
  h.main.SetDecoding(true);
  ShownPictures shown(*h.main.Panes().Pane(0));
  ASSERT_TRUE(h.Open(test::BFrames().Path()));
  h.Run();
  EXPECT_EQ(shown.pictures, test::BFrames().Pictures());
}

// A seek while paused shows the GOP's first picture at once, and playing backward shows each GOP's key
// picture: the decoder gives up what it holds where the controller presents no more of a GOP.
TEST(DecodePlaybackTest, APausedSeekAndBackwardPlayShowTheKeyPicturesOfBFrameGops) {
  SKIP_WITHOUT_X264();
  const auto& pictures = test::BFrames().Pictures();
  const test::BFramePicture& secondKey = pictures[test::BFrameRecording::kGop];
  PlaybackHarness h;
  h.main.SetDecoding(true);
  ASSERT_TRUE(h.Open(test::BFrames().Path()));
  h.main.RunCommand(viewer::Command::kPause);
  ShownPictures shown(*h.main.Panes().Pane(0));
  ASSERT_TRUE(h.Seek(foundation::DateTime(secondKey.sec, 0)));
  h.Ticks(1);
  ASSERT_EQ(shown.pictures.size(), 1u);
  EXPECT_EQ(shown.pictures[0], secondKey);

  shown.pictures.clear();
  h.main.RunCommand(viewer::Command::kBackward);
  h.Run();
  EXPECT_EQ(shown.pictures, (std::vector<test::BFramePicture>{secondKey, pictures[0]}));
}

}  // namespace

}  // namespace orvanto::playback
