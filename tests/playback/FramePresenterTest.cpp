/*
 * Drives FramePresenter with hand-built frame buffers and checks what reaches the decoders, the
 * audio output, the panes and an export sink. The fixture builds the presenter over a pane grid.
 * Its per-channel factory hands out RecordingDecoder objects that log into logs[ch], and its audio
 * factory builds a RecordingDevice that copies every write into writes. Each test fills a payload
 * whose first four bytes hold a prefix word, calls PresentFrame with a header and a playback
 * status, and then reads back the logs, the writes, the pane texts or the sink's records. Codec 5
 * payloads carry a 64-byte head before the video, and codec 0 and 2 payloads carry their sound at
 * the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <vector>

#include "codec/G726Decoder.h"
#include "codec/ImaAdpcm.h"
#include "media/NullAudioDevice.h"
#include "playback/FramePresenter.h"
#include "playback/PlaybackController.h"

namespace orvanto::playback {

namespace {

// What the last Decode call on one channel saw, plus what the fake reports back; the fixture keeps
// one entry per channel.
struct DecoderLog {
  const uint8_t* data = nullptr;
  uint32_t length = 0;
  int decodes = 0;
  // Whether the presenter asked for the watermark check on the last decode.
  bool checkWatermark = false;
  // Written to the forged out-parameter on every decode; set it to 1 to make the presenter see a
  // forged picture.
  int forgedResult = 0;
};

class RecordingDecoder final : public media::VideoDecoder {
 public:
  explicit RecordingDecoder(DecoderLog& log) : log_(log) {}
  bool Initialize(int, int, int, int) override { return true; }
  // Records the pointer and length it was handed, so tests can tell where in the payload the
  // presenter started the video and how many bytes it passed; it reports a picture on every call.
  media::H264Codec::Outcome Decode(media::H264Codec::VENDOR, uint8_t* data, uint32_t length, int, int, uint8_t*,
                                    bool checkWatermark, int* forged, bool) override {
    log_.data = data;
    log_.length = length;
    log_.checkWatermark = checkWatermark;
    ++log_.decodes;
    if (forged) *forged = log_.forgedResult;
    return media::H264Codec::Outcome::kPicture;
  }
  // Returns false: the fake holds no pictures to drain.
  bool Drain(uint8_t*, bool) override { return false; }

 private:
  DecoderLog& log_;
};

// Keeps every byte block the output writes.
class RecordingDevice final : public media::NullAudioDevice {
 public:
  RecordingDevice(const media::AudioFormat& format, uint32_t bytes, std::vector<std::vector<uint8_t>>& writes)
      : media::NullAudioDevice(format, bytes), writes_(writes) {}
  // Copies the bytes before passing them on, because the span does not own them.
  bool WriteAt(uint32_t offset, std::span<const uint8_t> bytes) override {
    writes_.emplace_back(bytes.begin(), bytes.end());
    return media::NullAudioDevice::WriteAt(offset, bytes);
  }

 private:
  std::vector<std::vector<uint8_t>>& writes_;
};

class FramePresenterTest : public ::testing::Test {
 protected:
  // path is declared after panes, logs and writes, so all three exist when its constructor runs
  // and when the factories that capture this are called.
  FramePresenterTest()
      : path(panes, [this](int ch) { return std::make_unique<RecordingDecoder>(logs[static_cast<size_t>(ch)]); },
             [this](const media::AudioFormat& format, uint32_t bytes) -> std::unique_ptr<media::AudioDevice> {
               return std::make_unique<RecordingDevice>(format, bytes, writes);
             }) {
    // Starts the output at 8,000 samples/s, so the codec 5 test can see the presenter move it to
    // 16,000.
    path.Audio().Configure(1, 8000);
  }

  static stream::FrameHeader Frame(uint8_t ch, uint16_t codec, uint8_t type, uint32_t size, int32_t sec = 1000) {
    stream::FrameHeader h;
    h.ch = ch;
    h.codec = codec;
    h.type = type;
    h.size = size;
    h.res = 0;  // 704 x 480
    h.timeSec = sec;
    return h;
  }
  // Stores the word in host byte order over the first four bytes; the buffer must hold at least
  // four bytes.
  static void SetPrefix(std::vector<uint8_t>& p, uint32_t word) { std::memcpy(p.data(), &word, 4); }

  // Speed level 0 is x1; the export test's status with level 1 is its x2 case.
  PlaybackStatus forwardX1{true, PlayState::kPlayingForward, 0, 4};
  display::PaneGrid panes;
  std::array<DecoderLog, 16> logs;
  std::vector<std::vector<uint8_t>> writes;
  FramePresenter path;
};

// The prefix word 1000 is the video length. A key frame gets 22 bytes of parameter sets written
// just before the video at offset 64, so the decoder sees 22 + 1000 = 1022 bytes from p + 42. A P
// frame gets only the 1000 video bytes from p + 64. Codec 5 never asks for the watermark check.
TEST_F(FramePresenterTest, Codec5KeyFrameGetsParameterSetsRightBeforeTheVideo) {
  std::vector<uint8_t> p(64 + 1024);
  SetPrefix(p, 1000);
  path.PresentFrame(Frame(0, 5, stream::kFrameI, static_cast<uint32_t>(p.size())), p.data(), forwardX1);
  EXPECT_EQ(logs[0].length, 1022u);
  EXPECT_EQ(logs[0].data, p.data() + 64 - 22);
  EXPECT_FALSE(logs[0].checkWatermark);
  EXPECT_EQ(p[64 - 22], 0);  // a start code now begins there
  EXPECT_EQ(p[64 - 19], 1);

  std::vector<uint8_t> q(64 + 1024);
  SetPrefix(q, 1000);
  path.PresentFrame(Frame(0, 5, stream::kFrameP, static_cast<uint32_t>(q.size())), q.data(), forwardX1);
  EXPECT_EQ(logs[0].length, 1000u);
  EXPECT_EQ(logs[0].data, q.data() + 64);
}

// V = 1024 is a multiple of 64: 64 empty bytes follow it and the sound starts at p + 64 + 1088.
TEST_F(FramePresenterTest, Codec5SoundStartsAfterTheRoundedVideoLength) {
  // Layout 1 from pane 0 shows channel 0 alone, which is the case in which sound plays.
  panes.SetLayout(1, 0);
  // The 0x55 filler stays in the video and its padding; the sound is only the 48 bytes from 64 +
  // 1088.
  std::vector<uint8_t> p(64 + 1088 + 48, 0x55);
  SetPrefix(p, 1024);
  for (int i = 0; i < 48; ++i) p[64 + 1088 + static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7 + 3);
  path.PresentFrame(Frame(0, 5, stream::kFrameP | stream::kFrameAudio, static_cast<uint32_t>(p.size())), p.data(), forwardX1);
  EXPECT_TRUE(path.AudioOn());
  // 48 bytes decode to 128 samples (384 bits at 3 bits each), and the output moves from 8,000 to
  // 16,000 samples/s.
  EXPECT_EQ(path.Audio().SampleRate(), 16000);
  codec::G726Decoder reference;
  int16_t expected[128];
  ASSERT_EQ(reference.DecodeBuffer(p.data() + 64 + 1088, 48, expected, 128), 128);
  ASSERT_FALSE(writes.empty());
  // 128 samples of two bytes are 256 bytes, compared byte for byte with the reference decoder's
  // output.
  ASSERT_EQ(writes.back().size(), 256u);
  EXPECT_EQ(std::memcmp(writes.back().data(), expected, 256), 0);
}

// The last 3 KiB are 192 IMA blocks: 4,800 samples, played ten times louder (held within half the range)
// at 8,000 samples/s.
TEST_F(FramePresenterTest, Codec0SoundIsSplitOffTheEndOfThePayload) {
  panes.SetLayout(1, 0);
  // The video is the first 4096 bytes; the last 3072 are 16-byte IMA blocks.
  std::vector<uint8_t> p(4096 + 3072);
  SetPrefix(p, 0xABC3);
  // 4096 is a multiple of 16, so i % 16 == 2 picks byte 2 of every block; the other bytes are
  // arbitrary.
  for (size_t i = 4096; i < p.size(); ++i) p[i] = static_cast<uint8_t>(i % 16 == 2 ? 5 : i * 13);  // step index 5
  const auto h = Frame(0, 0, stream::kFrameP | stream::kFrameAudio, static_cast<uint32_t>(p.size()));
  const size_t before = writes.size();
  path.PresentFrame(h, p.data(), forwardX1);
  EXPECT_EQ(logs[0].data, p.data());
  EXPECT_EQ(logs[0].length, 4096u);
  EXPECT_EQ(writes.size(), before);  // the audio flag is off: no sound
  // With the flag on, the same frame now plays.
  path.SetAudio(true);
  path.PresentFrame(h, p.data(), forwardX1);
  EXPECT_EQ(path.Audio().SampleRate(), 8000);
  std::vector<int16_t> expected;
  // 3072 / 16 = 192 blocks; 4,800 samples means 25 per block, each multiplied by 10 and clamped to
  // [-16384, 16383].
  for (size_t at = 4096; at < p.size(); at += 16) {
    std::array<int16_t, codec::ImaAdpcm::kBlockSamples> block;
    codec::ImaAdpcm::DecodeBlock(std::span<const uint8_t>(p).subspan(at).first<16>(), block);
    for (const int16_t sample : block) expected.push_back(static_cast<int16_t>(std::clamp(sample * 10, -16384, 16383)));
  }
  ASSERT_FALSE(writes.empty());
  // 4,800 samples of two bytes each arrive in a single write.
  ASSERT_EQ(writes.back().size(), 4800u * 2);
  EXPECT_EQ(std::memcmp(writes.back().data(), expected.data(), writes.back().size()), 0);
}

// Sound plays only in layout 1 with channel 0 first, playing forward at speed level 0. A 2x2
// layout, another first pane, level 1, a pause or a stopped status each turn it off.
TEST_F(FramePresenterTest, SoundOnlyForTheChannelShownAloneAtForwardX1) {
  struct Case {
    int layout, first;
    PlaybackStatus status;
    bool on;
  };
  const Case cases[] = {
      {2, 0, {true, PlayState::kPlayingForward, 0, 4}, false},
      {1, 0, {true, PlayState::kPlayingForward, 0, 4}, true},
      {1, 1, {true, PlayState::kPlayingForward, 0, 4}, false},
      {1, 0, {true, PlayState::kPlayingForward, 1, 4}, false},
      {1, 0, {true, PlayState::kPaused, 0, 4}, false},
      {1, 0, {false, PlayState::kStopped, 0, 0}, false},
  };
  for (const Case& c : cases) {
    panes.SetLayout(c.layout, c.first);
    // Setting the flag opposite to the expected result makes each case show that PresentFrame
    // itself decides AudioOn.
    path.SetAudio(!c.on);
    std::vector<uint8_t> p(64 + 128 + 48);
    SetPrefix(p, 100);
    path.PresentFrame(Frame(0, 5, stream::kFrameP | stream::kFrameAudio, static_cast<uint32_t>(p.size())), p.data(), c.status);
    EXPECT_EQ(path.AudioOn(), c.on) << c.layout << " " << c.first << " " << static_cast<int>(c.status.state);
  }
}

// Codec 2 asks the decoder to check the watermark, and when the decoder reports forged the pane's
// state text becomes "Forged".
TEST_F(FramePresenterTest, WatermarkVerdictShowsForgedOnlyWhenAsked) {
  logs[0].forgedResult = 1;
  std::vector<uint8_t> p(512);
  path.PresentFrame(Frame(0, 2, stream::kFrameI, 512), p.data(), forwardX1);
  EXPECT_TRUE(logs[0].checkWatermark);
  EXPECT_EQ(panes.Pane(0)->StateText(), "Forged");

  panes.Pane(0)->SetStateText("> x1");
  // Turning the check off for channel 0 stops the request and leaves the state text as set.
  path.SetWatermarkCheck(0, false);
  path.PresentFrame(Frame(0, 2, stream::kFrameI, 512), p.data(), forwardX1);
  EXPECT_FALSE(logs[0].checkWatermark);
  EXPECT_EQ(panes.Pane(0)->StateText(), "> x1");

  logs[1].forgedResult = 1;
  std::vector<uint8_t> q(64 + 128);
  SetPrefix(q, 100);
  // Codec 5 never asks for the check, so a forged result from channel 1's decoder changes nothing.
  path.PresentFrame(Frame(1, 5, stream::kFrameI, static_cast<uint32_t>(q.size())), q.data(), forwardX1);
  EXPECT_FALSE(logs[1].checkWatermark);
  EXPECT_NE(panes.Pane(1)->StateText(), "Forged");
}

// Every frame is dropped before decoding: codec 1, a codec 5 video length of 500 that does not fit
// in 192 - 64 bytes, a 32-byte frame smaller than the 64-byte head, and a codec 2 frame with size
// code 7.
TEST_F(FramePresenterTest, OtherCodecsAndBrokenPayloadsAreDropped) {
  std::vector<uint8_t> p(64 + 128);
  path.PresentFrame(Frame(0, 1, stream::kFrameI, 192), p.data(), forwardX1);
  SetPrefix(p, 500);  // more video than the frame holds
  path.PresentFrame(Frame(0, 5, stream::kFrameI, 192), p.data(), forwardX1);
  path.PresentFrame(Frame(0, 5, stream::kFrameI, 32), p.data(), forwardX1);
  stream::FrameHeader unknownSize = Frame(0, 2, stream::kFrameI, 192);
  unknownSize.res = 7;
  path.PresentFrame(unknownSize, p.data(), forwardX1);
  EXPECT_EQ(logs[0].decodes, 0);
  EXPECT_FALSE(panes.Pane(0)->ShowingPicture());
}

// What the export is handed, frame by frame.
class RecordingSink final : public FrameSink {
 public:
  // video keeps the pointer so tests can check where in the payload it starts; sound is copied.
  struct Written {
    bool key;
    const uint8_t* video;
    size_t videoBytes;
    std::vector<uint8_t> sound;
  };
  // Only channel 0 is exported, so the channel 1 frame in the test below is presented but not
  // written.
  bool Accepts(int channel) const override { return channel == 0; }
  void Write(const PresentedFrame& f) override {
    written.push_back({f.keyFrame, f.video.data(), f.video.size(), {f.sound.begin(), f.sound.end()}});
  }
  void FormatChanged() override { ++formatChanges; }
  std::vector<Written> written;
  int formatChanges = 0;
};

// Codec 0/2: the Annex-B bytes after the prefix word and the watermark, and the stored IMA blocks.
// Codec 5: the bytes the decoder got, and the G.726 blocks only while playing forward at x1.
TEST_F(FramePresenterTest, TheExportGetsTheDecodersBytesAndTheStoredSound) {
  RecordingSink sink;
  path.SetFrameSink(&sink);
  std::vector<uint8_t> ima(4096 + 1024, 0x11);
  SetPrefix(ima, 0x1);
  path.PresentFrame(Frame(0, 2, stream::kFrameI | stream::kFrameAudio, static_cast<uint32_t>(ima.size())), ima.data(),
                    forwardX1);
  std::vector<uint8_t> g726(64 + 128 + 96, 0x22);
  SetPrefix(g726, 100);
  const auto plain = Frame(0, 5, stream::kFrameP | stream::kFrameAudio, static_cast<uint32_t>(g726.size()));
  path.PresentFrame(plain, g726.data(), forwardX1);
  // Speed level 1 is x2.
  path.PresentFrame(plain, g726.data(), {true, PlayState::kPlayingForward, 1, 4});
  path.PresentFrame(Frame(1, 5, stream::kFrameI, static_cast<uint32_t>(g726.size())), g726.data(), forwardX1);

  ASSERT_EQ(sink.written.size(), 3u);
  EXPECT_TRUE(sink.written[0].key);
  EXPECT_EQ(sink.written[0].video, ima.data() + 8);
  EXPECT_EQ(sink.written[0].videoBytes, 4096u - 8);
  EXPECT_EQ(sink.written[0].sound, std::vector<uint8_t>(1024, 0x11));
  EXPECT_EQ(sink.written[1].video, logs[0].data);
  EXPECT_EQ(sink.written[1].videoBytes, 100u);
  EXPECT_EQ(sink.written[1].sound.size(), 96u);
  EXPECT_TRUE(sink.written[2].sound.empty());  // x2: no sound
  EXPECT_EQ(sink.formatChanges, 0);

  auto smaller = Frame(0, 5, stream::kFrameI, static_cast<uint32_t>(g726.size()));
  smaller.res = 2;  // 352 x 240
  // Moving from size code 0 to 2 calls FormatChanged once, and the frame is still written.
  path.PresentFrame(smaller, g726.data(), forwardX1);
  EXPECT_EQ(sink.formatChanges, 1);
  EXPECT_EQ(sink.written.size(), 4u);
}

// Exporting only: the frames reach the export and the panes' descriptions, but nothing is decoded or played.
TEST_F(FramePresenterTest, ExportOnlyDecodesNothingAndPlaysNothing) {
  RecordingSink sink;
  path.SetFrameSink(&sink);
  // Export-only, with audio on and channel 0 shown alone, still plays nothing.
  path.SetExportOnly(true);
  panes.SetLayout(1, 0);
  path.SetAudio(true);
  std::vector<uint8_t> ima(4096 + 1024, 0x11);
  SetPrefix(ima, 0x1);
  path.PresentFrame(Frame(0, 2, stream::kFrameI | stream::kFrameAudio, static_cast<uint32_t>(ima.size()), 1234), ima.data(),
                    forwardX1);
  std::vector<uint8_t> g726(64 + 128 + 96, 0x22);
  SetPrefix(g726, 100);
  path.PresentFrame(Frame(0, 5, stream::kFrameI | stream::kFrameAudio, static_cast<uint32_t>(g726.size()), 1235),
                    g726.data(), forwardX1);
  EXPECT_EQ(logs[0].decodes, 0);
  EXPECT_TRUE(writes.empty());
  ASSERT_EQ(sink.written.size(), 2u);
  EXPECT_EQ(sink.written[1].sound.size(), 96u);
  EXPECT_GT(sink.written[1].videoBytes, 100u);  // the key frame's parameter sets are there
  EXPECT_TRUE(panes.Pane(0)->ShowingPicture());
  // The pane describes the last frame presented, the codec 5 one at 1235 s, with the 704 width of
  // size code 0.
  EXPECT_EQ(panes.Pane(0)->Description().seconds, 1235);
  EXPECT_EQ(panes.Pane(0)->Description().width, 704);
}

// At x2 the limit is 4 s: a pane 5 s behind is blanked (title and state text kept), 4 s is not.
TEST_F(FramePresenterTest, LaggingPanesAreBlankedPastTheLimit) {
  // Each case gets a fresh grid and presenter, so the first case leaves nothing behind for the
  // second.
  for (int behind : {4, 5}) {
    display::PaneGrid grid;
    std::array<DecoderLog, 16> quiet{};
    FramePresenter frames(grid, [&](int ch) { return std::make_unique<RecordingDecoder>(quiet[static_cast<size_t>(ch)]); },
                      [](const media::AudioFormat& f, uint32_t b) -> std::unique_ptr<media::AudioDevice> {
                        return std::make_unique<media::NullAudioDevice>(f, b);
                      });
    const PlaybackStatus x2{true, PlayState::kPlayingForward, 1, 4};
    std::vector<uint8_t> p(512);
    // Channel 1 shows a picture at 1000 s, and then channel 0's frame moves the presenter on to
    // 1000 + behind.
    frames.PresentFrame(Frame(1, 2, stream::kFrameI, 512, 1000), p.data(), x2);
    grid.Pane(1)->SetTitle("CAM-2");
    grid.Pane(1)->SetStateText("> x2");
    ASSERT_TRUE(grid.Pane(1)->ShowingPicture());
    frames.PresentFrame(Frame(0, 2, stream::kFrameI, 512, 1000 + behind), p.data(), x2);
    EXPECT_EQ(grid.Pane(1)->ShowingPicture(), behind == 4) << behind;
    EXPECT_EQ(grid.Pane(1)->Title(), "CAM-2");
    EXPECT_EQ(grid.Pane(1)->StateText(), "> x2");
    // LastFrameTime holds channel 0's frame time whether or not another pane was blanked.
    EXPECT_EQ(frames.LastFrameTime(0), foundation::DateTime(1000 + behind, 0));
  }
}

}  // namespace

}  // namespace orvanto::playback
