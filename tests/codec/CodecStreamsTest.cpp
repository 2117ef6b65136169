// Generated recordings of both stream families through the payload split and the channel decoders,
// in process and through the decode and sound verbs.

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

#include "backup/DBBackupFile.h"
#include "codec/ChannelDecoder.h"
#include "codec/FramePayload.h"
#include "foundation/DateTime.h"
#include "foundation/TestSupport.h"
#include "sample/PictureDrawer.h"
#include "sample/SampleRecording.h"
#include "sample/ToneGenerator.h"
#include "stream/GopConversion.h"

namespace {

// ---- The payload split ------------------------------------------------------------------------

struct SplitCase {
  // Label passed to SCOPED_TRACE so a failing row names itself.
  const char* name;
  uint16_t codec;
  uint8_t type;
  uint8_t res;
  uint32_t size;
  // Copied into the first four payload bytes. In codec 5 rows its low bits give the video length;
  // the 0xFFF00000 row shows the upper bits are ignored. In codec 0 and 2 rows its low four bits
  // give the sound length in KiB.
  uint32_t prefixWord;
  // Expected result of SplitFramePayload. When false, none of the offsets or lengths below are
  // checked.
  bool splits;
  uint32_t videoAt;      // offset of what Decode gets
  uint32_t videoBytes;
  uint32_t soundAt;      // 0: no sound
  // soundAt is compared only when soundBytes is nonzero, so rows that expect no sound leave it 0.
  uint32_t soundBytes;
};

// Worked edges from the rows. Size 1063 fails because 64 + 1000 = 1064 bytes are needed. Size 63
// cannot hold the 64-byte prefix. Codec 0 with word 0x3 takes 3 x 1024 = 3072 sound bytes from the
// end, starting at 5000 - 3072 = 1928. Codec 2 with word 0x2 would need 2048 sound bytes but the
// frame has 2000, so all of it stays video. Codec 2 with word 0x1 and 1024 bytes leaves 0 video
// bytes.
const SplitCase kSplitCases[] = {
    // codec 5: parameter sets (22 bytes at 704x480) end where the slice starts.
    {"key 704x480 V=1000", 5, kFrameI, 0, 2000, 1000, true, 64 - 22, 1022, 0, 0},
    {"P frame V=1000", 5, kFrameP, 0, 2000, 1000, true, 64, 1000, 0, 0},
    {"key 352x240 gets 21 bytes", 5, kFrameI, 2, 2000, 1000, true, 64 - 21, 1021, 0, 0},
    {"V=1024 leaves an empty 64", 5, kFrameP | kFrameAudio, 0, 64 + 1088 + 96, 1024, true, 64, 1024, 64 + 1088, 96},
    {"V=1000 sound at 64+1024", 5, kFrameP | kFrameAudio, 0, 64 + 1024 + 48, 1000, true, 64, 1000, 64 + 1024, 48},
    {"upper prefix bits ignored", 5, kFrameP, 0, 2000, 0xFFF00000u | 1000, true, 64, 1000, 0, 0},
    {"sound without the audio bit unused", 5, kFrameP, 0, 64 + 1024 + 48, 1000, true, 64, 1000, 0, 0},
    {"audio bit, nothing after the video", 5, kFrameP | kFrameAudio, 0, 64 + 1024, 1000, true, 64, 1000, 0, 0},
    {"key of unknown size: no sets", 5, kFrameI, 7, 2000, 1000, true, 64, 1000, 0, 0},
    {"video past the frame", 5, kFrameP, 0, 1063, 1000, false, 0, 0, 0, 0},
    {"shorter than the prefix", 5, kFrameP, 0, 63, 0, false, 0, 0, 0, 0},
    // codec 0 and 2: the last S = (word & 0xF) KiB are sound.
    {"codec 0 with 3 KiB sound", 0, kFrameP | kFrameAudio, 2, 5000, 0x3, true, 0, 5000 - 3072, 5000 - 3072, 3072},
    {"codec 2 key, sound bits but no audio bit", 2, kFrameI, 2, 5000, 0x3, true, 0, 5000, 0, 0},
    {"codec 2 sound larger than the frame", 2, kFrameP | kFrameAudio, 2, 2000, 0x2, true, 0, 2000, 0, 0},
    {"codec 2 all sound", 2, kFrameP | kFrameAudio, 2, 1024, 0x1, true, 0, 0, 0, 1024},
    {"codec 1 has no layout", 1, kFrameI, 2, 5000, 0, false, 0, 0, 0, 0},
};

// Each row builds a header and a payload filled with 0xAB, with prefixWord copied into its first
// four bytes. The video position is checked as an offset from the payload start. For key frames
// that offset lies inside the 64-byte prefix. For example, the res 0 row expects 64 - 22 = 42 with
// 1000 + 22 = 1022 video bytes. The res 2 row expects 43 and 1021.
TEST(FramePayload, SplitsBothFamiliesAsTheFramePathReadsThem) {
  for (const SplitCase& c : kSplitCases) {
    SCOPED_TRACE(c.name);
    CDataHdr h;
    h.codec = c.codec;
    h.type = c.type;
    h.res = c.res;
    h.size = c.size;
    std::vector<uint8_t> payload(c.size + 4, 0xAB);
    if (c.size >= 4) std::memcpy(payload.data(), &c.prefixWord, 4);
    FramePayload split;
    // ASSERT stops the whole loop at the first row whose split result differs, since later checks
    // would read an unset FramePayload.
    ASSERT_EQ(SplitFramePayload(h, payload.data(), split), c.splits);
    if (!c.splits) continue;
    EXPECT_EQ(split.video - payload.data(), c.videoAt);
    EXPECT_EQ(split.videoBytes, c.videoBytes);
    EXPECT_EQ(split.soundBytes, c.soundBytes);
    if (c.soundBytes > 0) {
      EXPECT_EQ(split.sound - payload.data(), c.soundAt);
    }
    // Only rows that split reach this line, so the codec 1 row never checks a vendor. Codec 5
    // expects the plain vendor; codecs 0 and 2 expect the watermarked one.
    EXPECT_EQ(split.vendor, c.codec == 5 ? H264Codec::VENDOR_PLAIN : H264Codec::VENDOR_WATERMARKED);
  }
}

// The sets are written into the caller's payload in place. split.video points at byte 42, inside
// the prefix. Bytes 41 and 64 must keep their 0xAB fill, which shows the write covers exactly the
// 22 bytes before the slice.
TEST(FramePayload, KeyFrameSetsAreTheFixedPairRightBeforeTheSlice) {
  CDataHdr h;
  h.codec = 5;
  h.type = kFrameI;
  h.res = 0;
  h.size = 2000;
  std::vector<uint8_t> payload(h.size, 0xAB);
  const uint32_t v = 1000;
  std::memcpy(payload.data(), &v, 4);
  FramePayload split;
  ASSERT_TRUE(SplitFramePayload(h, payload.data(), split));
  const std::vector<uint8_t> expected = {0x00, 0x00, 0x00, 0x01, 0x67, 0x42, 0x00, 0x1E, 0x9A, 0x74, 0x05,
                                         0x81, 0xEC, 0x80, 0x00, 0x00, 0x00, 0x01, 0x68, 0xCE, 0x32, 0x28};
  EXPECT_EQ(std::vector<uint8_t>(split.video, split.video + 22), expected);
  EXPECT_EQ(payload[64], 0xAB) << "the slice is untouched";
  EXPECT_EQ(payload[64 - 23], 0xAB) << "nothing is written before the sets";
}

// The header alone gives no reason to fail here. The false result comes from the null payload.
TEST(FramePayload, NullPayloadDoesNotSplit) {
  CDataHdr h;
  h.codec = 2;
  h.size = 100;
  FramePayload split;
  EXPECT_FALSE(SplitFramePayload(h, nullptr, split));
}

// ---- Generated recordings ---------------------------------------------------------------------

constexpr int32_t kStart = 1748779200;
// The channel read by every in-process decoder. The verbs below are given it as --channel 1.
// ToneFrequency(kChannel) gives the tone the sound tests look for.
constexpr int kChannel = 1;

using FrameVisitor = std::function<void(const CDataHdr&, uint8_t*)>;

// Writes a generated backup file into its own temporary folder on construction. The start is
// forced to kStart so frame times do not depend on the options passed in. A failed write is
// reported as a test failure, but the object is still built.
class GeneratedRecording {
 public:
  explicit GeneratedRecording(sample::SampleOptions options) : options_(options) {
    options_.start = kStart;
    sample::SampleSummary summary;
    std::string error;
    written_ = sample::WriteBackupFile(Path(), options_, summary, error);
    EXPECT_TRUE(written_) << error;
  }

  // Always sample.backupdb inside dir_, rebuilt on each call.
  std::string Path() const { return dir_.File("sample.backupdb"); }
  const test::TempDir& Dir() const { return dir_; }

  // Every frame of the channel, in file order.
  void ForEachFrame(int channel, const FrameVisitor& visit) const {
    // ASSERTs in this void function return from it alone. The calling test then goes on with the
    // frames visited so far, and its frame counts catch the shortfall.
    DBBackupFile file;
    ASSERT_EQ(file.open(Path()), 0);
    std::vector<recdb::v4::DBGopHdr> headers;
    ASSERT_GT(file.gopHdrList(headers), 0);
    // One buffer is reused for every GOP.
    std::vector<uint8_t> buffer(DBBackupFile::kGopBufferSize);
    for (const auto& g : headers) {
      if (g.ch != channel) continue;
      ASSERT_EQ(file.readGop(g.offset, buffer, g.size), 0);
      // Only the first g.size bytes of the reused buffer belong to this GOP.
      auto gop = fromVersion4Image(std::span<const uint8_t>(buffer).first(g.size));
      for (int i = 0; i < gop->hdr().frameCount(); ++i) {
        const CDataHdr h = gop->frameHdr(i);
        const auto payload = gop->payload(i);
        // The payload address is rebuilt from gop->bytes() to get a mutable pointer. Visitors hand
        // it to decoders and SplitFramePayload, which can write into it, as the key-frame sets do.
        visit(h, gop->bytes().data() + (payload.data() - gop->bytes().data()));
      }
    }
  }

 private:
  // Owns the folder, so the file lasts exactly as long as the recording object.
  test::TempDir dir_;
  sample::SampleOptions options_;
  bool written_ = false;
};

// Two channels of two seconds. The tests below expect 60 frames on channel 1 from this.
sample::SampleOptions SmallRecording(int codec) {
  sample::SampleOptions options;
  options.channels = 2;
  options.seconds = 2;
  options.codec = codec;
  options.res = 2;  // 352 x 240: no deinterlacing, so rows stay exact
  return options;
}

// The picture the generator drew for a frame (its picture number is its ts - 1).
sample::Picture DrawnPicture(const CDataHdr& h) {
  // Redraws the generator's frame from the header alone: the channel, the time text from
  // timeSec/timeUsec, and picture number ts - 1. The text uses local time, so callers fix the zone
  // first.
  int width = 0, height = 0;
  h.resolution(width, height);
  sample::Picture picture(width, height);
  sample::DrawSampleFrame(picture, h.ch, DateTime(h.timeSec, h.timeUsec).Text(false), static_cast<uint32_t>(h.ts - 1));
  return picture;
}

bool NeutralChromaAround(const sample::Picture& picture, int x, int y) {
  // Chroma is half resolution both ways, so pixel (x, y) maps to chroma (x/2, y/2). All nine
  // chroma samples around it, clamped at the edges, must be 128. For example, pixel (0, 0) checks
  // chroma (0, 0), (0, 1), (1, 0) and (1, 1), some of them several times.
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
  // 3 for 24-bit output and 4 for 32-bit output.
  const int bytesPerPixel = decoder.BitsPerPixel() / 8;
  int compared = 0;
  for (int y = 0; y < drawn.height; ++y) {
    for (int x = 0; x < drawn.width; ++x) {
      const uint8_t luma = drawn.y[size_t(y) * drawn.width + x];
      if ((luma != 16 && luma != 235) || !NeutralChromaAround(drawn, x, y)) continue;
      // Luma 16 must come out as 0 and luma 235 as 255, on all three colour bytes.
      const uint8_t want = luma == 16 ? 0 : 255;
      // Rows are addressed by Stride(), not by width times bytes per pixel.
      const uint8_t* px = decoder.Picture().data() + size_t(y) * decoder.Stride() + size_t(x) * bytesPerPixel;
      // Four-byte pixels must also carry 255 in their fourth byte. Only the first mismatch is kept
      // in where, while compared counts every pixel checked.
      const bool same = px[0] == want && px[1] == want && px[2] == want && (bytesPerPixel == 3 || px[3] == 255);
      if (!same && where.empty()) {
        where = "pixel (" + std::to_string(x) + "," + std::to_string(y) + ") want " + std::to_string(want) + " got " +
                std::to_string(px[0]) + "," + std::to_string(px[1]) + "," + std::to_string(px[2]);
      }
      ++compared;
    }
  }
  return compared;
}

// The parameter is the codec and the output bits per pixel.
class DecodedPictures : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(DecodedPictures, EqualTheDrawnPicturesWhereColoursAreExact) {
  const auto [codec, bitsPerPixel] = GetParam();
  // Keeps the redrawn time text equal to what the generator drew.
  test::ScopedTimeZone zone("UTC");  // the drawn time text is local time
  GeneratedRecording recording(SmallRecording(codec));
  ChannelPictureDecoder decoder(bitsPerPixel, true, true);
  int frames = 0;
  recording.ForEachFrame(kChannel, [&](const CDataHdr& h, uint8_t* p) {
    ++frames;
    ASSERT_TRUE(decoder.Decode(h, p)) << "ts " << h.ts;
    EXPECT_FALSE(decoder.Forged());
    ASSERT_EQ(decoder.Width(), 352);
    ASSERT_EQ(decoder.Height(), 240);
    std::string where;
    const int compared = CompareExactPixels(DrawnPicture(h), decoder, where);
    // More than 2000 exact pixels must be compared, so a frame can't pass on only a few of them.
    EXPECT_GT(compared, 2000) << "the box with the time text is compared";
    EXPECT_EQ(where, "") << "ts " << h.ts;
  });
  // Guards against ForEachFrame stopping early after a failed ASSERT inside it.
  EXPECT_EQ(frames, 60);
}

// Four runs: codecs 5 and 2, each at 24 and 32 bits.
INSTANTIATE_TEST_SUITE_P(BothFamiliesBothDepths, DecodedPictures,
                         ::testing::Combine(::testing::Values(5, 2), ::testing::Values(24, 32)));

// forgeEvery = 7 marks the frames whose ts is a multiple of 7. The expected count, 60/7 = 8, is
// the number of multiples of 7 up to 60.
TEST(DecodedPictures, ForgedFramesAreFlaggedOnlyWithTheCheckOn) {
  sample::SampleOptions options = SmallRecording(2);
  options.forgeEvery = 7;
  GeneratedRecording recording(options);
  for (const bool check : {true, false}) {
    SCOPED_TRACE(check ? "check on" : "check off");
    ChannelPictureDecoder decoder(24, check, true);
    int forged = 0;
    recording.ForEachFrame(kChannel, [&](const CDataHdr& h, uint8_t* p) {
      ASSERT_TRUE(decoder.Decode(h, p)) << "a forged frame is still shown, ts " << h.ts;
      // With the check off, Forged() stays false even on forged frames. Decode succeeds either
      // way.
      EXPECT_EQ(decoder.Forged(), check && h.ts % 7 == 0) << "ts " << h.ts;
      forged += decoder.Forged();
    });
    EXPECT_EQ(forged, check ? 60 / 7 : 0);
  }
}

TEST(DecodedPictures, FramesOfUnknownSizeOrCodecGiveNoPicture) {
  GeneratedRecording recording(SmallRecording(5));
  ChannelPictureDecoder decoder(24, true, true);
  bool first = true;
  recording.ForEachFrame(kChannel, [&](const CDataHdr& stored, uint8_t* p) {
    // Only the first frame is tried, which the last message takes to be the key frame.
    if (!first) return;
    first = false;
    CDataHdr h = stored;
    // Res 7 and codec 1 are the unknown size and codec from the split table.
    h.res = 7;
    EXPECT_FALSE(decoder.Decode(h, p));
    h = stored;
    h.codec = 1;
    EXPECT_FALSE(decoder.Decode(h, p));
    // Decoding the untouched header after the two refusals shows they left the decoder able to
    // decode.
    EXPECT_TRUE(decoder.Decode(stored, p)) << "the key frame itself decodes";
  });
}

// ---- Sound --------------------------------------------------------------------------------------

std::vector<int16_t> ChannelSound(const GeneratedRecording& recording, int channel) {
  // One decoder serves the whole channel, so its state carries from frame to frame. Frames without
  // the audio bit, and frames that do not split, add nothing.
  ChannelSoundDecoder decoder;
  std::vector<int16_t> samples;
  recording.ForEachFrame(channel, [&](const CDataHdr& h, uint8_t* p) {
    FramePayload split;
    if ((h.type & kFrameAudio) && SplitFramePayload(h, p, split)) decoder.Decode(h.codec, split, samples);
  });
  return samples;
}

// Least-squares fit of a sine at frequency f: the ratio of its energy to what is left, in dB.
double SineSnrDb(std::span<const int16_t> samples, int rate, double f) {
  // Sums for the normal equations of x ≈ a·cos + b·sin. det is their 2x2 determinant, and a and b
  // follow by Cramer's rule. a·xc + b·xs is the fitted energy, and what remains of xx is the
  // residual, floored at 1e-9 so a perfect fit does not divide by zero.
  double cc = 0, ss = 0, cs = 0, xc = 0, xs = 0, xx = 0;
  for (size_t n = 0; n < samples.size(); ++n) {
    const double w = 2 * std::numbers::pi * f * double(n) / rate;
    const double c = std::cos(w), s = std::sin(w), x = samples[n];
    cc += c * c, ss += s * s, cs += c * s, xc += x * c, xs += x * s, xx += x * x;
  }
  const double det = cc * ss - cs * cs;
  const double a = (xc * ss - xs * cs) / det, b = (xs * cc - xc * cs) / det;
  const double fitted = a * xc + b * xs;
  return 10 * std::log10(fitted / std::max(xx - fitted, 1e-9));
}

// The frequency among 100..2000 Hz (10 Hz steps) with the most energy.
double StrongestFrequency(std::span<const int16_t> samples, int rate) {
  // 191 candidates are correlated. Only a strictly larger power replaces best, so ties keep the
  // lower frequency.
  double best = 0, bestPower = -1;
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

// minSnrDb is the least tone-to-residual ratio the decoded sound must beat.
struct SoundCase {
  int codec;
  int rate;
  double minSnrDb;
};

class ChannelSoundTest : public ::testing::TestWithParam<SoundCase> {};

TEST_P(ChannelSoundTest, IsTheChannelsToneAtItsRate) {
  const SoundCase c = GetParam();
  GeneratedRecording recording(SmallRecording(c.codec));
  // 16000 samples per second for codec 5, 8000 for codec 2.
  EXPECT_EQ(ChannelSoundDecoder::SampleRate(static_cast<uint16_t>(c.codec)), c.rate);
  const std::vector<int16_t> samples = ChannelSound(recording, kChannel);
  // Two seconds less at most one unit still to come (a G.726 block or a KiB of IMA blocks).
  EXPECT_GE(samples.size(), size_t(2 * c.rate - 1600));
  EXPECT_LE(samples.size(), size_t(2 * c.rate));
  // Skips the first tenth of a second: 1600 samples at 16 kHz, 800 at 8 kHz.
  const auto steady = std::span<const int16_t>(samples).subspan(size_t(c.rate / 10));  // the coder has adapted
  EXPECT_EQ(StrongestFrequency(steady, c.rate), sample::ToneFrequency(kChannel));
  EXPECT_GT(SineSnrDb(steady, c.rate, sample::ToneFrequency(kChannel)), c.minSnrDb);
}

// Names the runs codec5 and codec2 instead of by index.
INSTANTIATE_TEST_SUITE_P(BothFamilies, ChannelSoundTest,
                         ::testing::Values(SoundCase{5, 16000, 15.0}, SoundCase{2, 8000, 20.0}),
                         [](const auto& testCase) { return "codec" + std::to_string(testCase.param.codec); });

// ---- The verbs ----------------------------------------------------------------------------------

struct CliRun {
  int exitCode;
  std::string out, err;
};

// Runs through the shell and redirects into out.txt and err.txt in the given folder, so each call
// overwrites the last one's files. A run ended by a signal reports -1.
CliRun RunCli(const test::TempDir& dir, const std::string& args) {
  const std::string out = dir.File("out.txt"), err = dir.File("err.txt");
  const int status = std::system((std::string(ORVANTO_CLI) + " " + args + " >" + out + " 2>" + err).c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, test::ReadAll(out), test::ReadAll(err)};
}

// forgeEvery = 5 makes sure forged records appear. The expected records are rebuilt in process
// with the same decoder settings, and each CRC is zlib crc32 over the whole picture buffer.
TEST(DecodeVerb, CrcRecordsMatchThePicturesDecodedInProcess) {
  sample::SampleOptions options = SmallRecording(2);
  options.forgeEvery = 5;
  GeneratedRecording recording(options);
  const CliRun run = RunCli(recording.Dir(), "--json decode " + recording.Path() + " --channel 1 --crc");
  ASSERT_EQ(run.exitCode, 0) << run.err;

  std::vector<nlohmann::json> expected;
  ChannelPictureDecoder decoder(24, true, true);
  recording.ForEachFrame(kChannel, [&](const CDataHdr& h, uint8_t* p) {
    ASSERT_TRUE(decoder.Decode(h, p));
    const auto crc = static_cast<uint32_t>(crc32(0L, decoder.Picture().data(), uInt(decoder.Picture().size())));
    expected.push_back({{"sec", h.timeSec}, {"usec", h.timeUsec}, {"crc", crc}, {"forged", decoder.Forged() ? 1 : 0}});
  });
  std::istringstream lines(run.out);
  size_t n = 0;
  for (std::string line; std::getline(lines, line); ++n) {
    // ASSERT before indexing, so extra output lines stop the test instead of reading past
    // expected.
    ASSERT_LT(n, expected.size());
    EXPECT_EQ(nlohmann::json::parse(line), expected[n]) << line;
  }
  EXPECT_EQ(n, expected.size());
  EXPECT_EQ(n, 60u);

  // With --no-watermark, no record may say forged. The checked run above must still have some.
  const CliRun unchecked = RunCli(recording.Dir(), "--json decode " + recording.Path() + " --channel 1 --crc --no-watermark");
  ASSERT_EQ(unchecked.exitCode, 0) << unchecked.err;
  EXPECT_EQ(unchecked.out.find("\"forged\":1"), std::string::npos);
  EXPECT_NE(run.out.find("\"forged\":1"), std::string::npos);
}

TEST(DecodeVerb, PpmFilesHoldThePicturesInRgb) {
  GeneratedRecording recording(SmallRecording(5));
  const std::string dir = recording.Dir().File("ppm");
  const CliRun run = RunCli(recording.Dir(), "decode " + recording.Path() + " --channel 1 --ppm " + dir);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "");
  ChannelPictureDecoder decoder(24, true, true);
  int n = 0;
  recording.ForEachFrame(kChannel, [&](const CDataHdr& h, uint8_t* p) {
    ASSERT_TRUE(decoder.Decode(h, p));
    // Only the first and last of the 60 pictures are compared byte for byte.
    if (n == 0 || n == 59) {
      const std::string ppm = test::ReadAll(dir + "/ch1_" + std::to_string(n) + ".ppm");
      const std::string header = "P6\n352 240\n255\n";
      // The size check shows the decoder's 24-bit picture has no row padding at this width.
      ASSERT_EQ(ppm.size(), header.size() + 352 * 240 * 3);
      EXPECT_EQ(ppm.substr(0, header.size()), header);
      std::string rgb(decoder.Picture().size(), '\0');
      for (size_t i = 0; i < rgb.size(); i += 3) {
        // Decoder pixels hold blue, green, red. The loop swaps bytes 0 and 2 to get the RGB order
        // a P6 file stores.
        rgb[i] = char(decoder.Picture()[i + 2]), rgb[i + 1] = char(decoder.Picture()[i + 1]), rgb[i + 2] = char(decoder.Picture()[i]);
      }
      EXPECT_TRUE(ppm.substr(header.size()) == rgb) << "picture " << n;
    }
    ++n;
  });
  // Files are named by the 0-based frame index, so 60 frames end at ch1_59.
  EXPECT_TRUE(std::filesystem::exists(dir + "/ch1_59.ppm"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/ch1_60.ppm"));
}

// No output option fails, and --crc with --null together fails. --null alone succeeds and prints
// nothing.
TEST(DecodeVerb, WantsExactlyOneOutput) {
  GeneratedRecording recording(SmallRecording(5));
  EXPECT_NE(RunCli(recording.Dir(), "decode " + recording.Path() + " --channel 1").exitCode, 0);
  EXPECT_NE(RunCli(recording.Dir(), "decode " + recording.Path() + " --channel 1 --crc --null").exitCode, 0);
  const CliRun quiet = RunCli(recording.Dir(), "decode " + recording.Path() + " --channel 1 --null");
  EXPECT_EQ(quiet.exitCode, 0) << quiet.err;
  EXPECT_EQ(quiet.out, "");
}

TEST(SoundVerb, WritesTheDecodedSoundAsAMonoWav) {
  for (const int codec : {5, 2}) {
    SCOPED_TRACE(codec);
    GeneratedRecording recording(SmallRecording(codec));
    const std::string wav = recording.Dir().File("ch1.wav");
    const CliRun run = RunCli(recording.Dir(), "sound " + recording.Path() + " --channel 1 " + wav);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string bytes = test::ReadAll(wav);
    ASSERT_GE(bytes.size(), 44u);
    uint32_t rate = 0, dataBytes = 0;
    uint16_t format = 0, channels = 0, bits = 0;
    // These are the fixed offsets of the canonical 44-byte WAV header: format, channels, rate,
    // bits per sample and data size.
    std::memcpy(&format, &bytes[20], 2);
    std::memcpy(&channels, &bytes[22], 2);
    std::memcpy(&rate, &bytes[24], 4);
    std::memcpy(&bits, &bytes[34], 2);
    std::memcpy(&dataBytes, &bytes[40], 4);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    // Format 1 is plain PCM.
    EXPECT_EQ(format, 1);
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(bits, 16);
    EXPECT_EQ(int(rate), ChannelSoundDecoder::SampleRate(uint16_t(codec)));
    const std::vector<int16_t> expected = ChannelSound(recording, kChannel);
    ASSERT_EQ(dataBytes, expected.size() * 2);
    ASSERT_EQ(bytes.size(), 44 + size_t(dataBytes));
    // The data must equal the in-process decode byte for byte, so the verb adds no resampling or
    // padding.
    EXPECT_EQ(std::memcmp(&bytes[44], expected.data(), dataBytes), 0);
  }
}

TEST(SoundVerb, ChannelWithoutSoundFails) {
  sample::SampleOptions options = SmallRecording(5);
  // With audio off no frame carries sound. The verb must then fail with exit 1 and create no WAV
  // file.
  options.audio = false;
  GeneratedRecording recording(options);
  const CliRun run = RunCli(recording.Dir(), "sound " + recording.Path() + " --channel 1 " + recording.Dir().File("x.wav"));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("has no sound"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(recording.Dir().File("x.wav")));
}

}  // namespace
