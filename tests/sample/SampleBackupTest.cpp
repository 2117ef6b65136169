/*
 * Writes two-second, two-channel sample recordings for three codec and resolution families and
 * reads them back through BackupFile and the version 4 conversion. For each family it checks the
 * file header, the GOP header list and its layout, each frame header and its timing, and the
 * payload layout for that family. It also checks exact picture decoding through AvcodecDecoder and
 * the frequency and level of the decoded sound. Decoders, sound buffers and timestamp counters are
 * kept in maps keyed by channel, so each channel's interleaved GOPs keep their own state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <span>
#include <string>
#include <vector>

#include <zlib.h>

#include "AvcodecDecoder.h"
#include "BackupReadBack.h"
#include "codec/G726Decoder.h"
#include "codec/ImaAdpcm.h"
#include "foundation/DateTime.h"
#include "support/ParameterSetBytes.h"
#include "sample/GopPlan.h"
#include "sample/PictureDrawer.h"
#include "sample/SampleRecording.h"
#include "sample/ToneGenerator.h"

namespace orvanto::sample {

namespace {

using sampletest::ReadBack;

// Start time in UTC seconds, shared by the options and the time checks.
constexpr int32_t kStart = 1748779200;

// Reads four bytes at the offset in host byte order; callers must make sure at + 4 is within the
// payload.
uint32_t Word(std::span<const uint8_t> payload, size_t at) {
  uint32_t value = 0;
  std::memcpy(&value, payload.data() + at, 4);
  return value;
}

// Upward zero crossings per second, after the coder has settled.
double MeasuredFrequency(const std::vector<int16_t>& samples, int rate) {
  // Skips 400 samples while the decoder settles and divides by the number of neighbouring pairs
  // left: 16000 samples at 8000 Hz give crossings × 8000 / 15599.
  const size_t settle = 400;
  int crossings = 0;
  for (size_t i = settle + 1; i < samples.size(); ++i) {
    crossings += samples[i - 1] < 0 && samples[i] >= 0;
  }
  return crossings * double(rate) / double(samples.size() - settle - 1);
}

// RMS from index 400 on, skipping the same settling span; needs more than 400 samples.
double Rms(const std::vector<int16_t>& samples) {
  double sum = 0;
  for (size_t i = 400; i < samples.size(); ++i) sum += double(samples[i]) * samples[i];
  return std::sqrt(sum / double(samples.size() - 400));
}

struct FamilyCase {
  int codec;
  int res;
};

class SampleBackupTest : public ::testing::TestWithParam<FamilyCase> {};

// A small recording of each stream family reads back through the backup file reader and the version 4
// conversion with the headers intended, its pictures decode exactly to what was drawn, its watermarks
// hold and its sound decodes to each channel's tone.
TEST_P(SampleBackupTest, ReadsBackDecodesAndSounds) {
  const auto [codec, res] = GetParam();
  // With this zone, each frame header's tz field must be 9 * 3600.
  const test::ScopedTimeZone zone("JST-9");  // nine hours east, no daylight saving
  sample::SampleOptions options;
  options.channels = 2;
  options.seconds = 2;
  options.start = kStart;
  options.codec = codec;
  options.res = res;
  options.events = true;
  options.seed = 7;
  test::TempDir dir;
  const ReadBack file = sampletest::WriteAndRead(dir, options);

  EXPECT_EQ(file.signature, 0x1234);
  EXPECT_EQ(file.version, 4);
  EXPECT_EQ(file.codec, codec);
  EXPECT_EQ(file.maxChannel, 4);
  EXPECT_EQ(file.channelBits, 0x3u);
  ASSERT_EQ(file.headers.size(), 4u);  // two one-second GOPs per channel

  // The first image is expected at 512 × (headers + 1), which is 2560 for four headers, and each
  // later image directly after the previous one.
  uint64_t position = 512 * (file.headers.size() + 1);
  int64_t lastStartUs = 0;
  for (const auto& hdr : file.headers) {
    EXPECT_EQ(hdr.offset, position) << "images follow the header list without gaps";
    position += hdr.size;
    // &hdr - headers.data() is the index of the current header, and also of its GOP.
    const int64_t startUs = int64_t{file.gops[&hdr - file.headers.data()]->frameHdr(0).timeSec} * 1000000 +
                            file.gops[&hdr - file.headers.data()]->frameHdr(0).timeUsec;
    EXPECT_GE(startUs, lastStartUs) << "GOPs in time order";
    lastStartUs = startUs;
  }
  EXPECT_EQ(position, file.fileSize);

  int width = 0, height = 0;
  // A FrameHeader with only res set is used to look up the picture size for that resolution code.
  stream::FrameHeader probe;
  probe.res = uint8_t(res);
  probe.resolution(width, height);
  const std::vector<uint8_t> sets = test::ParameterSetBytes(width, height);
  // operator[] default-constructs a decoder for a channel on first use, so each channel keeps its
  // own decoder state across its GOPs.
  std::map<int, sampletest::AvcodecDecoder> decoders;
  std::map<int, std::vector<int16_t>> sound;
  std::map<int, codec::G726Decoder> g723;
  std::map<int, int32_t> nextTs;

  for (size_t g = 0; g < file.gops.size(); ++g) {
    const stream::Gop& gop = *file.gops[g];
    const auto& stored = file.headers[g];
    const int ch = stored.ch;
    EXPECT_EQ(stored.I, 1);
    EXPECT_EQ(stored.P, 29);
    EXPECT_EQ(stored.B, 0);
    EXPECT_EQ(stored.A, 0);
    EXPECT_EQ(stored.interval, 30);
    EXPECT_EQ(stored.completed, 1);
    EXPECT_EQ(stored.hasAudio, 1);
    EXPECT_EQ(stored.res, res);
    EXPECT_EQ(stored.framerate, 0);
    EXPECT_EQ(stored.size, 15872 + gop.used() - 1252);
    uint16_t events = 0;
    for (int i = 0; i < gop.hdr().frameCount(); ++i) {
      const stream::FrameHeader hdr = gop.frameHdr(i);
      const std::span<const uint8_t> p = gop.payload(i);
      ASSERT_EQ(p.size(), hdr.size);
      EXPECT_EQ(hdr.ch, ch);
      // The low two type bits must be 1 on a GOP's first frame and 2 on every later frame.
      EXPECT_EQ(hdr.type & 0x03, i == 0 ? 0x01 : 0x02);
      EXPECT_EQ(hdr.res, res);
      EXPECT_EQ(hdr.ips, 0);
      EXPECT_EQ(hdr.codec, codec);
      EXPECT_EQ(hdr.frameIdx, i);
      EXPECT_EQ(hdr.tz, 9 * 3600);
      // ts counts frames per channel from 1 across GOPs, so the counter starts at 0 and is
      // incremented before the comparison.
      EXPECT_EQ(hdr.ts, ++nextTs[ch]);
      EXPECT_EQ(hdr.event, sample::EventPattern(ch, hdr.timeSec - kStart, options.seed));
      events |= hdr.event;
      if (i == 0) {
        EXPECT_EQ(stored.start, uint32_t(hdr.timeSec));
        EXPECT_EQ(stored.startTs, uint32_t(hdr.ts));
      }
      if (i + 1 == gop.hdr().frameCount()) {
        EXPECT_EQ(stored.end, uint32_t(hdr.timeSec));
        EXPECT_EQ(stored.endTs, uint32_t(hdr.ts));
      }
      const int64_t timeUs = int64_t{hdr.timeSec} * 1000000 + hdr.timeUsec;
      const int64_t frameInStream = hdr.ts - 1;
      // Stream frame n must lie n/30 s after kStart, rounded to microseconds, plus a stagger in
      // [0, 33334) µs: ts 31 gives n = 30 and a base of 1000000 µs.
      const int64_t offsetUs = timeUs - int64_t{kStart} * 1000000 - std::llround(frameInStream * 1e6 / 30);
      EXPECT_TRUE(offsetUs >= 0 && offsetUs < 33334) << "frames every 1/30 s after a stagger below a frame";

      // The picture as drawn, and the bytes the decode path hands the decoder.
      sample::Picture expected(width, height);
      // Redrawn from the frame's own time text and stream frame number, so drawing must be
      // deterministic for the exact comparison.
      sample::DrawSampleFrame(expected, ch, foundation::DateTime(hdr.timeSec, hdr.timeUsec).Text(false), uint32_t(frameInStream));
      std::vector<uint8_t> packet;
      const bool hasSound = (hdr.type & 0x10) != 0;
      if (codec == 5) {
        // Codec 5: the low 20 bits of word 0 give the video length, and the video starts at byte
        // 64; key frames get the parameter sets in front.
        const uint32_t v = Word(p, 0) & 0xFFFFF;
        if (hdr.type & 0x01) packet = sets;
        packet.insert(packet.end(), p.begin() + 64, p.begin() + 64 + v);
        // Sound starts at the first multiple of 64 after 64 + v, plus 64: v = 1000 gives 1064 / 64
        // = 16, so 16 × 64 + 64 = 1088.
        const size_t soundAt = 64 + (v + 64) / 64 * 64;
        for (size_t at = soundAt; hasSound && at + 48 <= p.size(); at += 48) {
          int16_t samples[128];
          ASSERT_EQ(g723[ch].DecodeBuffer(&p[at], 48, samples, 128), 128);
          sound[ch].insert(sound[ch].end(), samples, samples + 128);
        }
        // With sound, the tail must be whole 48-byte blocks; without sound, the payload must end
        // with the video.
        EXPECT_EQ(hasSound ? (p.size() - soundAt) % 48 : p.size() - 64 - v, 0u);
      } else {
        // Otherwise the low four bits of word 0 give the sound size in KiB, the video runs from
        // byte 8 to the sound, and word 1 must be the zlib CRC-32 of that video.
        const size_t s = hasSound ? (Word(p, 0) & 0xF) * 1024 : 0;
        EXPECT_EQ(hasSound, s > 0);
        const size_t videoEnd = p.size() - s;
        packet.assign(p.begin() + 8, p.begin() + ptrdiff_t(videoEnd));
        EXPECT_EQ(Word(p, 4), crc32(0, p.data() + 8, uInt(videoEnd - 8))) << "watermark";
        for (size_t at = videoEnd; at < p.size(); at += 16) {
          int16_t samples[codec::ImaAdpcm::kBlockSamples];
          codec::ImaAdpcm::DecodeBlock(std::span<const uint8_t, 16>(&p[at], 16), samples);
          sound[ch].insert(sound[ch].end(), samples, samples + codec::ImaAdpcm::kBlockSamples);
        }
      }
      const auto decoded = decoders[ch].Decode(packet);
      ASSERT_TRUE(decoded.has_value()) << "gop " << g << " frame " << i;
      ASSERT_TRUE(*decoded == expected) << "gop " << g << " frame " << i;
    }
    EXPECT_EQ(stored.event, events);
  }

  // Two seconds give 32000 samples for codec 5 and 16000 for the others.
  const int rate = codec == 5 ? 16000 : 8000;
  for (int ch = 0; ch < 2; ++ch) {
    EXPECT_EQ(sound[ch].size(), size_t(2 * rate)) << "two seconds of sound";
    EXPECT_NEAR(MeasuredFrequency(sound[ch], rate), sample::ToneFrequency(ch), 0.02 * sample::ToneFrequency(ch));
    // kAmplitude/√2 is the RMS of a sine of that amplitude; the tolerance is 0.15 × 8000/√2, about
    // 849.
    EXPECT_NEAR(Rms(sound[ch]), sample::ToneGenerator::kAmplitude / std::sqrt(2.0), 0.15 * 8000 / std::sqrt(2.0));
  }
}

INSTANTIATE_TEST_SUITE_P(Families, SampleBackupTest,
                         ::testing::Values(FamilyCase{5, 2}, FamilyCase{2, 2}, FamilyCase{0, 0}),
                         [](const auto& param) {
                           return "codec" + std::to_string(param.param.codec) + "_res" + std::to_string(param.param.res);
                         });

}  // namespace

}  // namespace orvanto::sample
