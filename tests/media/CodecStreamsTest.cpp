// Generated recordings of both stream families through the payload split and the channel decoders.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <nlohmann/json.hpp>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include <zlib.h>

#include "backup/BackupFile.h"
#include "media/ChannelDecoder.h"
#include "media/FramePayload.h"
#include "foundation/DateTime.h"
#include "support/GeneratedRecording.h"
#include "support/TestSupport.h"
#include "sample/PictureDrawer.h"
#include "sample/SampleRecording.h"
#include "sample/ToneGenerator.h"
#include "stream/GopConversion.h"

namespace orvanto::media {

namespace {

// ---- The payload split ------------------------------------------------------------------------

struct SplitCase {
  const char* name;
  uint16_t codec;
  uint8_t type;
  uint8_t res;
  uint32_t size;
  // Copied to the payload's first four bytes in host order. For codec 5, its low 20 bits are the
  // video length (the 0xFFF00000 case ignores the rest). For codecs 0 and 2, its low four bits are
  // the sound length in KiB.
  uint32_t prefixWord;
  bool splits;
  uint32_t videoAt;      // offset of what Decode gets
  uint32_t videoBytes;
  uint32_t soundAt;      // 0: no sound
  uint32_t soundBytes;
};

// Codec 5 has a 64-byte prefix with the slice at 64. A key frame gets parameter sets written just
// before that: 22 bytes at res 0, so video is at 42 and 1022 long. Sound follows the video padded
// to the next multiple of 64 above V (1000 → 1024, 1024 → 1088). The split fails when 64 + V
// passes the size (1063 < 1064) or the size is below 64. For codecs 0 and 2, the last S KiB are
// sound only with the audio bit and S KiB ≤ size: 5000 − 3072 = 1928 bytes of video from 0.
const SplitCase kSplitCases[] = {
    // codec 5: parameter sets (22 bytes at 704x480) end where the slice starts.
    {"key 704x480 V=1000", 5, stream::kFrameI, 0, 2000, 1000, true, 64 - 22, 1022, 0, 0},
    {"P frame V=1000", 5, stream::kFrameP, 0, 2000, 1000, true, 64, 1000, 0, 0},
    {"key 352x240 gets 21 bytes", 5, stream::kFrameI, 2, 2000, 1000, true, 64 - 21, 1021, 0, 0},
    {"V=1024 leaves an empty 64", 5, stream::kFrameP | stream::kFrameAudio, 0, 64 + 1088 + 96, 1024, true, 64, 1024, 64 + 1088, 96},
    {"V=1000 sound at 64+1024", 5, stream::kFrameP | stream::kFrameAudio, 0, 64 + 1024 + 48, 1000, true, 64, 1000, 64 + 1024, 48},
    {"upper prefix bits ignored", 5, stream::kFrameP, 0, 2000, 0xFFF00000u | 1000, true, 64, 1000, 0, 0},
    {"sound without the audio bit unused", 5, stream::kFrameP, 0, 64 + 1024 + 48, 1000, true, 64, 1000, 0, 0},
    {"audio bit, nothing after the video", 5, stream::kFrameP | stream::kFrameAudio, 0, 64 + 1024, 1000, true, 64, 1000, 0, 0},
    {"key of unknown size: no sets", 5, stream::kFrameI, 7, 2000, 1000, true, 64, 1000, 0, 0},
    {"video past the frame", 5, stream::kFrameP, 0, 1063, 1000, false, 0, 0, 0, 0},
    {"shorter than the prefix", 5, stream::kFrameP, 0, 63, 0, false, 0, 0, 0, 0},
    // codec 0 and 2: the last S = (word & 0xF) KiB are sound.
    {"codec 0 with 3 KiB sound", 0, stream::kFrameP | stream::kFrameAudio, 2, 5000, 0x3, true, 0, 5000 - 3072, 5000 - 3072, 3072},
    {"codec 2 key, sound bits but no audio bit", 2, stream::kFrameI, 2, 5000, 0x3, true, 0, 5000, 0, 0},
    {"codec 2 sound larger than the frame", 2, stream::kFrameP | stream::kFrameAudio, 2, 2000, 0x2, true, 0, 2000, 0, 0},
    {"codec 2 all sound", 2, stream::kFrameP | stream::kFrameAudio, 2, 1024, 0x1, true, 0, 0, 0, 1024},
    {"codec 1 has no layout", 1, stream::kFrameI, 2, 5000, 0, false, 0, 0, 0, 0},
};

TEST(FramePayload, SplitsBothFamiliesAsTheFramePathReadsThemAndTellsTheStoredH264) {
  for (const SplitCase& c : kSplitCases) {
    SCOPED_TRACE(c.name);
    stream::FrameHeader h;
    h.codec = c.codec;
    h.type = c.type;
    h.res = c.res;
    h.size = c.size;
    // Filled with 0xAB so that bytes the split leaves alone can be told from the ones it writes.
    std::vector<uint8_t> payload(c.size + 4, 0xAB);
    if (c.size >= 4) std::memcpy(payload.data(), &c.prefixWord, 4);
    // The stored H.264 bytes, read before the split writes a key frame's sets into the prefix.
    const std::span<const uint8_t> stored = StoredH264(h, payload);
    const size_t storedAt = c.codec == 5 ? 64 : 8;
    // Codec 5 stores V bytes at 64. Codecs 0 and 2 store the video less its first 8 bytes, from
    // offset 8: 1928 → 1920, and none when the video is shorter than 8. A frame that does not
    // split stores nothing.
    const size_t storedBytes = !c.splits ? 0 : c.codec == 5 ? (c.prefixWord & 0xFFFFF) : c.videoBytes < 8 ? 0 : c.videoBytes - 8;
    ASSERT_EQ(stored.size(), storedBytes);
    if (storedBytes > 0) {
      EXPECT_EQ(stored.data() - payload.data(), storedAt);
    }
    FramePayload split;
    ASSERT_EQ(SplitFramePayload(h, payload.data(), split), c.splits);
    if (!c.splits) continue;
    EXPECT_EQ(split.video - payload.data(), c.videoAt);
    EXPECT_EQ(split.videoBytes, c.videoBytes);
    EXPECT_EQ(split.soundBytes, c.soundBytes);
    if (c.soundBytes > 0) {
      EXPECT_EQ(split.sound - payload.data(), c.soundAt);
    }
    // Codec 5 is decoded as the plain vendor; the others as the watermarked one.
    EXPECT_EQ(split.vendor, c.codec == 5 ? H264Codec::VENDOR_PLAIN : H264Codec::VENDOR_WATERMARKED);
  }
}

TEST(FramePayload, KeyFrameSetsAreTheFixedPairRightBeforeTheSlice) {
  stream::FrameHeader h;
  h.codec = 5;
  h.type = stream::kFrameI;
  h.res = 0;
  h.size = 2000;
  std::vector<uint8_t> payload(h.size, 0xAB);
  const uint32_t v = 1000;
  std::memcpy(payload.data(), &v, 4);
  FramePayload split;
  ASSERT_TRUE(SplitFramePayload(h, payload.data(), split));
  // The 22-byte pair the split writes for a 704x480 key frame, compared byte for byte.
  const std::vector<uint8_t> expected = {0x00, 0x00, 0x00, 0x01, 0x67, 0x42, 0x00, 0x1E, 0x9A, 0x74, 0x05,
                                         0x81, 0xEC, 0x80, 0x00, 0x00, 0x00, 0x01, 0x68, 0xCE, 0x32, 0x28};
  EXPECT_EQ(std::vector<uint8_t>(split.video, split.video + 22), expected);
  EXPECT_EQ(payload[64], 0xAB) << "the slice is untouched";
  // Offset 41 is the byte just before the sets, which start at 42.
  EXPECT_EQ(payload[64 - 23], 0xAB) << "nothing is written before the sets";
}

TEST(FramePayload, NullPayloadDoesNotSplit) {
  stream::FrameHeader h;
  h.codec = 2;
  h.size = 100;
  FramePayload split;
  // A null payload fails the split, even for a codec that has a layout.
  EXPECT_FALSE(SplitFramePayload(h, nullptr, split));
}

// ---- Generated recordings ---------------------------------------------------------------------

using test::GeneratedRecording;
using test::SmallRecording;
using test::ChannelSound;
constexpr int kChannel = test::kSampleChannel;

// The picture the generator drew for a frame (its picture number is its ts - 1).
sample::Picture DrawnPicture(const stream::FrameHeader& h) {
  int width = 0, height = 0;
  h.resolution(width, height);
  sample::Picture picture(width, height);
  // Draws with the same generator call, taking the time text from the header's time and the
  // picture number from ts − 1.
  sample::DrawSampleFrame(picture, h.ch, foundation::DateTime(h.timeSec, h.timeUsec).Text(false), static_cast<uint32_t>(h.ts - 1));
  return picture;
}

bool NeutralChromaAround(const sample::Picture& picture, int x, int y) {
  // Chroma is subsampled by two, so the pixel's chroma sample is at half its position. Its 3×3
  // neighbours, clamped at the edges, must all be neutral so that no colour can bleed into the
  // decoded pixel.
  const int cx = x / 2, cy = y / 2;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const int px = std::clamp(cx + dx, 0, picture.ChromaWidth() - 1);
      const int py = std::clamp(cy + dy, 0, picture.ChromaHeight() - 1);
      const size_t at = size_t(py) * picture.ChromaWidth() + px;
      if (picture.u[at] != 128 || picture.v[at] != 128) return false;
    }
  }
  return true;
}

// Compares the pixels the generator draws in exact black (luma 16) or white (235) with neutral chroma
// all around; returns how many were compared, and the first mismatch in where.
int CompareExactPixels(const sample::Picture& drawn, const ChannelPictureDecoder& decoder, std::string& where) {
  const int bytesPerPixel = decoder.BitsPerPixel() / 8;
  int compared = 0;
  for (int y = 0; y < drawn.height; ++y) {
    for (int x = 0; x < drawn.width; ++x) {
      const uint8_t luma = drawn.y[size_t(y) * drawn.width + x];
      if ((luma != 16 && luma != 235) || !NeutralChromaAround(drawn, x, y)) continue;
      // Video-range black (16) must decode to full-range 0, and white (235) to 255. In 32-bit
      // pictures the fourth byte must be 255.
      const uint8_t want = luma == 16 ? 0 : 255;
      const uint8_t* px = decoder.Picture().data() + size_t(y) * decoder.Stride() + size_t(x) * bytesPerPixel;
      const bool same = px[0] == want && px[1] == want && px[2] == want && (bytesPerPixel == 3 || px[3] == 255);
      // Only the first mismatch is kept in where, but every candidate pixel is still counted.
      if (!same && where.empty()) {
        where = "pixel (" + std::to_string(x) + "," + std::to_string(y) + ") want " + std::to_string(want) + " got " +
                std::to_string(px[0]) + "," + std::to_string(px[1]) + "," + std::to_string(px[2]);
      }
      ++compared;
    }
  }
  return compared;
}

// Parameters: the codec of the generated recording and the bits per pixel of the decoded picture.
class DecodedPictures : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(DecodedPictures, EqualTheDrawnPicturesWhereColoursAreExact) {
  const auto [codec, bitsPerPixel] = GetParam();
  // Keeps the drawn time text the same as the text the generator drew into the recording.
  test::ScopedTimeZone zone("UTC");  // the drawn time text is local time
  GeneratedRecording recording(SmallRecording(codec));
  ChannelPictureDecoder decoder(bitsPerPixel, true, true);
  int frames = 0;
  recording.ForEachFrame(kChannel, [&](const stream::FrameHeader& h, uint8_t* p) {
    ++frames;
    ASSERT_TRUE(decoder.Decode(h, p)) << "ts " << h.ts;
    EXPECT_FALSE(decoder.Shown().forged);
    ASSERT_EQ(decoder.Width(), 352);
    ASSERT_EQ(decoder.Height(), 240);
    std::string where;
    const int compared = CompareExactPixels(DrawnPicture(h), decoder, where);
    EXPECT_GT(compared, 2000) << "the box with the time text is compared";
    EXPECT_EQ(where, "") << "ts " << h.ts;
  });
  // The small recording has 60 frames on this channel.
  EXPECT_EQ(frames, 60);
}

INSTANTIATE_TEST_SUITE_P(BothFamiliesBothDepths, DecodedPictures,
                         ::testing::Combine(::testing::Values(5, 2), ::testing::Values(24, 32)));

TEST(DecodedPictures, ForgedFramesAreFlaggedOnlyWithTheCheckOn) {
  sample::SampleOptions options = SmallRecording(2);
  // Frames whose ts is a multiple of 7 are forged.
  options.forgeEvery = 7;
  GeneratedRecording recording(options);
  for (const bool check : {true, false}) {
    SCOPED_TRACE(check ? "check on" : "check off");
    ChannelPictureDecoder decoder(24, check, true);
    int forged = 0;
    recording.ForEachFrame(kChannel, [&](const stream::FrameHeader& h, uint8_t* p) {
      ASSERT_TRUE(decoder.Decode(h, p)) << "a forged frame is still shown, ts " << h.ts;
      EXPECT_EQ(decoder.Shown().forged, check && h.ts % 7 == 0) << "ts " << h.ts;
      forged += decoder.Shown().forged;
    });
    // ts 7, 14, … 56: 60 / 7 = 8 forged frames with the check on, none with it off.
    EXPECT_EQ(forged, check ? 60 / 7 : 0);
  }
}

TEST(DecodedPictures, FramesOfUnknownSizeOrCodecGiveNoPicture) {
  GeneratedRecording recording(SmallRecording(5));
  ChannelPictureDecoder decoder(24, true, true);
  bool first = true;
  recording.ForEachFrame(kChannel, [&](const stream::FrameHeader& stored, uint8_t* p) {
    if (!first) return;
    first = false;
    stream::FrameHeader h = stored;
    // Res 7 has no known size and codec 1 has no payload layout (see the split table), so both
    // fail.
    h.res = 7;
    EXPECT_FALSE(decoder.Decode(h, p));
    h = stored;
    h.codec = 1;
    EXPECT_FALSE(decoder.Decode(h, p));
    // Decoded after the two refused headers, on the same payload, showing that they left the
    // decoder able to decode.
    EXPECT_TRUE(decoder.Decode(stored, p)) << "the key frame itself decodes";
  });
}

// ---- Sound --------------------------------------------------------------------------------------

// Least-squares fit of a sine at frequency f: the ratio of its energy to what is left, in dB.
double SineSnrDb(std::span<const int16_t> samples, int rate, double f) {
  double cc = 0, ss = 0, cs = 0, xc = 0, xs = 0, xx = 0;
  for (size_t n = 0; n < samples.size(); ++n) {
    const double w = 2 * std::numbers::pi * f * double(n) / rate;
    const double c = std::cos(w), s = std::sin(w), x = samples[n];
    cc += c * c, ss += s * s, cs += c * s, xc += x * c, xs += x * s, xx += x * x;
  }
  const double det = cc * ss - cs * cs;
  // Solves the 2×2 normal equations for a·cos + b·sin. a·xc + b·xs is the energy the fit explains
  // and xx minus it the remainder, floored at 1e-9 so that a perfect fit does not divide by zero.
  const double a = (xc * ss - xs * cs) / det, b = (xs * cc - xc * cs) / det;
  const double fitted = a * xc + b * xs;
  return 10 * std::log10(fitted / std::max(xx - fitted, 1e-9));
}

// The frequency among 100..2000 Hz (10 Hz steps) with the most energy.
double StrongestFrequency(std::span<const int16_t> samples, int rate) {
  double best = 0, bestPower = -1;
  // 191 frequencies. Because the comparison is strict, a tie keeps the lower frequency.
  for (double f = 100; f <= 2000; f += 10) {
    double re = 0, im = 0;
    for (size_t n = 0; n < samples.size(); ++n) {
      const double w = 2 * std::numbers::pi * f * double(n) / rate;
      re += samples[n] * std::cos(w), im += samples[n] * std::sin(w);
    }
    if (re * re + im * im > bestPower) bestPower = re * re + im * im, best = f;
  }
  return best;
}

struct SoundCase {
  int codec;
  int rate;
  double minSnrDb;
};

class ChannelSoundTest : public ::testing::TestWithParam<SoundCase> {};

TEST_P(ChannelSoundTest, IsTheChannelsToneAtItsRate) {
  const SoundCase c = GetParam();
  GeneratedRecording recording(SmallRecording(c.codec));
  // Codec 5 sound plays at 16000 Hz, codec 2 at 8000 Hz.
  EXPECT_EQ(ChannelSoundDecoder::SampleRate(static_cast<uint16_t>(c.codec)), c.rate);
  const std::vector<int16_t> samples = ChannelSound(recording, kChannel);
  // Two seconds less at most one unit still to come (a G.726 block or a KiB of IMA blocks).
  EXPECT_GE(samples.size(), size_t(2 * c.rate - 1600));
  EXPECT_LE(samples.size(), size_t(2 * c.rate));
  // Skips the first tenth of a second.
  const auto steady = std::span<const int16_t>(samples).subspan(size_t(c.rate / 10));  // the coder has adapted
  EXPECT_EQ(StrongestFrequency(steady, c.rate), sample::ToneFrequency(kChannel));
  EXPECT_GT(SineSnrDb(steady, c.rate, sample::ToneFrequency(kChannel)), c.minSnrDb);
}

INSTANTIATE_TEST_SUITE_P(BothFamilies, ChannelSoundTest,
                         ::testing::Values(SoundCase{5, 16000, 15.0}, SoundCase{2, 8000, 20.0}),
                         [](const auto& testCase) { return "codec" + std::to_string(testCase.param.codec); });

// G.726 state carries over from frame to frame of one recording, and starts afresh with a frame that
// does not follow on: after a gap, a step back in time, or from another channel.
TEST(ChannelSoundTest, TheG726DecoderStartsAfreshWhereTheSoundDoesNotFollowOn) {
  std::vector<uint8_t> block(codec::G726Decoder::kBlockBytes);
  // A fixed, varied block (i × 37 + 11, mod 256), so the output depends on the decoder's state.
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 37 + 11);
  const auto frame = [](uint8_t ch, int32_t ms) {
    stream::FrameHeader h;
    h.ch = ch;
    h.codec = 5;
    h.timeSec = 1000 + ms / 1000;
    // Milliseconds after second 1000: 33 ms gives timeSec 1000 and timeUsec 33000, and 2000 ms
    // gives timeSec 1002 and timeUsec 0.
    h.timeUsec = (ms % 1000) * 1000;
    return h;
  };
  std::vector<int16_t> fresh;
  // A new decoder's output for the block: the reference that means started afresh.
  ChannelSoundDecoder().Decode(frame(0, 0), block, fresh);
  const struct {
    const char* name;
    stream::FrameHeader next;
    bool afresh;
  } cases[] = {
      {"the next frame", frame(1, 33), false},
      {"after a gap", frame(1, 2000), true},
      {"a step back", frame(1, -33), true},
      {"another channel", frame(2, 33), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChannelSoundDecoder decoder;
    std::vector<int16_t> first;
    std::vector<int16_t> second;
    // Primes the state with channel 1 at 0 ms.
    decoder.Decode(frame(1, 0), block, first);
    decoder.Decode(c.next, block, second);
    // The second output equals the fresh one exactly when the state was reset. After the next
    // frame at 33 ms it carries over and differs.
    EXPECT_EQ(second == fresh, c.afresh);
  }
}

}  // namespace

}  // namespace orvanto::media
