#include "media/H264Codec.h"
#include "media/H264Parser.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <random>
#include <set>

#include "support/H264TestStreams.h"

namespace orvanto::media {

namespace {

static_assert(std::endian::native == std::endian::little);

constexpr int kWidth = 352;
constexpr int kHeight = 240;
constexpr int kFrames = 30;
constexpr int kGop = 15;  // key frames at 0 and 15

// The encoded test pattern, its pictures and ffmpeg's decode of it, made once for all tests.
struct Material {
  test::TempDir dir;
  std::vector<uint8_t> stream = test::EncodeTestStream(dir, kWidth, kHeight, kFrames, kGop);
  std::vector<std::span<const uint8_t>> pictures = test::SplitPictures(stream);
  std::vector<uint8_t> bgr24 = test::ReferenceDecode(dir, "bgr24");
  std::vector<uint8_t> bgra = test::ReferenceDecode(dir, "bgra");
};

const Material& Stream() {
  static const Material material;
  return material;
}

// The same pattern with B-frames: pictures are shown in another order than they are stored.
struct BFrameMaterial {
  test::TempDir dir;
  std::vector<uint8_t> stream = test::EncodeBFrameStream(dir, kWidth, kHeight, kFrames, kGop);
  std::vector<std::span<const uint8_t>> pictures = test::SplitPictures(stream);
  std::vector<uint8_t> bgr24 = test::ReferenceDecode(dir, "bgr24");
};

const BFrameMaterial& BFrameStream() {
  static const BFrameMaterial material;
  return material;
}

// Bytes on the heap of exactly the given size, so that AddressSanitizer sees any read past them.
class ExactBytes {
 public:
  explicit ExactBytes(std::span<const uint8_t> bytes) : size_(bytes.size()), bytes_(new uint8_t[bytes.size()]) {
    std::memcpy(bytes_.get(), bytes.data(), bytes.size());
  }
  unsigned char* data() { return bytes_.get(); }
  unsigned int size() const { return static_cast<unsigned int>(size_); }

 private:
  size_t size_;
  std::unique_ptr<uint8_t[]> bytes_;
};

// A prefix word, the CRC-32 of the H.264 bytes, then the H.264 bytes.
std::vector<uint8_t> Watermarked(std::span<const uint8_t> video) {
  std::vector<uint8_t> payload(8 + video.size(), 0);
  std::memcpy(payload.data() + 8, video.data(), video.size());
  const auto crc = static_cast<uint32_t>(crc32(0L, video.data(), static_cast<uInt>(video.size())));
  std::memcpy(payload.data() + 4, &crc, sizeof crc);
  return payload;
}

std::vector<uint8_t> Concatenate(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  std::vector<uint8_t> joined(a.begin(), a.end());
  joined.insert(joined.end(), b.begin(), b.end());
  return joined;
}

// A pane's frame buffer: height rows of stride bytes, followed by guard bytes that must stay as they
// are (swscale is not instrumented, so AddressSanitizer would not see it write past the buffer).
struct PaneBuffer {
  static constexpr size_t kGuardBytes = 256;
  static constexpr uint8_t kGuard = 0xA5;

  PaneBuffer(int paneWidth, int paneHeight, int bitsPerPixel, int padding = 0)
      : width(paneWidth), height(paneHeight), bytesPerPixel(bitsPerPixel / 8),
        stride(paneWidth * bytesPerPixel + padding), size(static_cast<size_t>(stride) * height),
        bytes(new uint8_t[size + kGuardBytes]()) {
    std::memset(bytes.get() + size, kGuard, kGuardBytes);
  }

  bool Initialize(H264Codec& codec) const { return codec.Initialize(width, height, bytesPerPixel * 8, stride); }
  const uint8_t* Row(int y) const { return bytes.get() + static_cast<size_t>(y) * stride; }
  bool GuardIntact() const {
    return std::all_of(bytes.get() + size, bytes.get() + size + kGuardBytes, [](uint8_t b) { return b == kGuard; });
  }

  int width, height, bytesPerPixel, stride;
  size_t size;
  std::unique_ptr<uint8_t[]> bytes;
};

AVFrame* DecodeInto(H264Codec& codec, H264Codec::VENDOR vendor, std::span<const uint8_t> bytes, PaneBuffer& pane,
                    bool check = false, int* forged = nullptr, bool deinterlace = false) {
  ExactBytes exact(bytes);
  return codec.Decode(vendor, exact.data(), exact.size(), pane.width, pane.height, pane.bytes.get(), check, forged,
                      deinterlace);
}

std::vector<uint8_t> Payload(H264Codec::VENDOR vendor, std::span<const uint8_t> picture) {
  return vendor == H264Codec::VENDOR_WATERMARKED ? Watermarked(picture)
                                                 : std::vector<uint8_t>(picture.begin(), picture.end());
}

// Rows of pane equal frame `index` of a packed reference decode.
::testing::AssertionResult SameAsReference(const PaneBuffer& pane, const std::vector<uint8_t>& reference, int index) {
  const size_t rowBytes = static_cast<size_t>(pane.width) * pane.bytesPerPixel;
  const uint8_t* frame = reference.data() + rowBytes * pane.height * index;
  for (int y = 0; y < pane.height; ++y) {
    if (std::memcmp(pane.Row(y), frame + rowBytes * y, rowBytes) != 0)
      return ::testing::AssertionFailure() << "row " << y << " differs";
  }
  return ::testing::AssertionSuccess();
}

TEST(H264Codec, MaterialIsThere) {
  ASSERT_EQ(Stream().pictures.size(), static_cast<size_t>(kFrames)) << "ffmpeg with libx264 is needed";
  ASSERT_EQ(Stream().bgr24.size(), static_cast<size_t>(kWidth) * kHeight * 3 * kFrames);
  ASSERT_EQ(Stream().bgra.size(), static_cast<size_t>(kWidth) * kHeight * 4 * kFrames);
}

TEST(H264Codec, DecodesEveryPictureAsFfmpegDoesForBothVendorsAndDepths) {
  ASSERT_EQ(Stream().pictures.size(), static_cast<size_t>(kFrames));
  for (const H264Codec::VENDOR vendor : {H264Codec::VENDOR_WATERMARKED, H264Codec::VENDOR_PLAIN}) {
    for (const int bits : {24, 32}) {
      SCOPED_TRACE(testing::Message() << "vendor " << vendor << ", " << bits << " bits");
      H264Codec codec;
      PaneBuffer pane(kWidth, kHeight, bits, /*padding=*/12);
      ASSERT_TRUE(pane.Initialize(codec));
      const std::vector<uint8_t>& reference = bits == 24 ? Stream().bgr24 : Stream().bgra;
      for (int i = 0; i < kFrames; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(DecodeInto(codec, vendor, Payload(vendor, Stream().pictures[i]), pane), nullptr);
        ASSERT_TRUE(SameAsReference(pane, reference, i));
      }
      EXPECT_TRUE(pane.GuardIntact());
    }
  }
}

TEST(H264Codec, WatermarkIsCheckedOnlyWhenAsked) {
  struct Case {
    const char* name;
    bool forge;
    bool check;
    int expected;
  };
  for (const Case& c : {Case{"genuine", false, true, 0}, Case{"forged", true, true, 1},
                        Case{"forged, check off", true, false, 0}}) {
    SCOPED_TRACE(c.name);
    H264Codec codec;
    PaneBuffer pane(kWidth, kHeight, 24);
    ASSERT_TRUE(pane.Initialize(codec));
    std::vector<uint8_t> payload = Watermarked(Stream().pictures.at(0));
    if (c.forge) payload[5] ^= 0x01;
    int forged = 0;
    // A forged picture is still shown; the verdict is the caller's to display.
    EXPECT_NE(DecodeInto(codec, H264Codec::VENDOR_WATERMARKED, payload, pane, c.check, &forged), nullptr);
    EXPECT_EQ(forged, c.expected);
  }
}

TEST(H264Codec, ChangedVideoBytesFailTheWatermark) {
  H264Codec codec;
  PaneBuffer pane(kWidth, kHeight, 24);
  ASSERT_TRUE(pane.Initialize(codec));
  std::vector<uint8_t> payload = Watermarked(Stream().pictures.at(0));
  payload.back() ^= 0x80;
  int forged = 0;
  DecodeInto(codec, H264Codec::VENDOR_WATERMARKED, payload, pane, true, &forged);
  EXPECT_EQ(forged, 1);
}

TEST(H264Codec, CheckWithoutResultPointerIsHarmless) {
  H264Codec codec;
  PaneBuffer pane(kWidth, kHeight, 24);
  ASSERT_TRUE(pane.Initialize(codec));
  std::vector<uint8_t> payload = Watermarked(Stream().pictures.at(0));
  payload[4] ^= 0xFF;
  EXPECT_NE(DecodeInto(codec, H264Codec::VENDOR_WATERMARKED, payload, pane, true, nullptr), nullptr);
}

TEST(H264Codec, PictureBeforeAnyKeyFrameGivesNothingUntilTheKeyFrame) {
  const auto& pictures = Stream().pictures;
  ASSERT_GE(pictures.size(), 2u);
  // The first picture's parameter sets (everything before its IDR slice) in front of a P picture.
  const std::span<const uint8_t> key = pictures[0];
  size_t idr = 0;
  for (size_t i = 0; i + 3 < key.size(); ++i) {
    if (key[i] == 0 && key[i + 1] == 0 && key[i + 2] == 1 && (key[i + 3] & 0x1F) == 5) {
      idr = i;
      break;
    }
  }
  ASSERT_GT(idr, 0u);
  const std::vector<uint8_t> setsAndP = Concatenate(key.first(idr), pictures[1]);

  H264Codec codec;
  PaneBuffer pane(kWidth, kHeight, 24);
  ASSERT_TRUE(pane.Initialize(codec));
  EXPECT_EQ(DecodeInto(codec, H264Codec::VENDOR_PLAIN, pictures[1], pane), nullptr);
  EXPECT_EQ(DecodeInto(codec, H264Codec::VENDOR_PLAIN, setsAndP, pane), nullptr);
  EXPECT_EQ(DecodeInto(codec, H264Codec::VENDOR_PLAIN, key.first(idr), pane), nullptr);
  EXPECT_NE(DecodeInto(codec, H264Codec::VENDOR_PLAIN, key, pane), nullptr);
  EXPECT_TRUE(SameAsReference(pane, Stream().bgr24, 0));
}

TEST(H264Codec, DeinterlaceBlendsEachPairOfRows) {
  H264Codec codec;
  PaneBuffer pane(kWidth, kHeight, 24);
  ASSERT_TRUE(pane.Initialize(codec));
  ASSERT_NE(DecodeInto(codec, H264Codec::VENDOR_PLAIN, Stream().pictures.at(0), pane, false, nullptr, true), nullptr);
  const size_t rowBytes = kWidth * 3;
  const uint8_t* reference = Stream().bgr24.data();
  for (int y = 0; y < kHeight; y += 2) {
    for (size_t i = 0; i < rowBytes; ++i) {
      const int blended = (reference[y * rowBytes + i] + reference[(y + 1) * rowBytes + i] + 1) / 2;
      ASSERT_EQ(pane.Row(y)[i], blended) << "row " << y << " byte " << i;
      ASSERT_EQ(pane.Row(y + 1)[i], blended) << "row " << y + 1 << " byte " << i;
    }
  }
}

// A picture of another size than the pane's is scaled to the pane, never written past it.
TEST(H264Codec, PictureOfAnotherSizeIsScaledIntoThePane) {
  for (const auto& [width, height] : {std::pair{176, 120}, std::pair{704, 480}, std::pair{33, 17}}) {
    for (const int bits : {24, 32}) {
      SCOPED_TRACE(testing::Message() << width << "x" << height << ", " << bits << " bits");
      H264Codec codec;
      PaneBuffer pane(width, height, bits);
      ASSERT_TRUE(pane.Initialize(codec));
      for (int i = 0; i < 3; ++i)
        EXPECT_NE(DecodeInto(codec, H264Codec::VENDOR_PLAIN, Stream().pictures.at(i), pane), nullptr);
      EXPECT_TRUE(pane.GuardIntact());
      if (bits == 32) {
        EXPECT_EQ(pane.Row(height - 1)[3], 0xFF);  // X written up to the last row
      }
    }
  }
}

TEST(H264Codec, InitializeRejectsLayoutsItCannotWrite) {
  struct Case {
    int width, height, bits, stride;
  };
  for (const Case& c : {Case{0, 240, 24, 1056}, Case{352, 0, 24, 1056}, Case{352, 240, 16, 704},
                        Case{352, 240, 24, 1055}, Case{352, 240, 32, 1056}, Case{9000, 240, 24, 27000},
                        Case{352, 240, 24, -1056}}) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.bits << " " << c.stride);
    H264Codec codec;
    EXPECT_FALSE(codec.Initialize(c.width, c.height, c.bits, c.stride));
    std::vector<uint8_t> picture(16, 0);
    ExactBytes key(Stream().pictures.at(0));
    EXPECT_EQ(codec.Decode(H264Codec::VENDOR_PLAIN, key.data(), key.size(), c.width, c.height, picture.data(), false,
                           nullptr, false),
              nullptr);
  }
}

// Pictures of a B-frame stream come some frames late, in the order ffmpeg shows them; what the decoder
// holds at the end of a GOP comes out by Drain, and the next GOP decodes after it. None is missing.
TEST(H264Codec, BFramePicturesComeInShowingOrderAndTheRestByDrain) {
  const BFrameMaterial& m = BFrameStream();
  ASSERT_EQ(m.pictures.size(), static_cast<size_t>(kFrames)) << "ffmpeg with libx264 is needed";
  H264Codec codec;
  PaneBuffer pane(kWidth, kHeight, 24);
  ASSERT_TRUE(pane.Initialize(codec));
  int shown = 0;
  int held = 0;
  for (int gop = 0; gop < kFrames / kGop; ++gop) {
    for (int i = gop * kGop; i < (gop + 1) * kGop; ++i) {
      ExactBytes exact(m.pictures[i]);
      const H264Codec::Outcome outcome =
          codec.DecodeFrame(H264Codec::VENDOR_PLAIN, exact.data(), exact.size(), pane.bytes.get(), false, nullptr, false);
      ASSERT_NE(outcome, H264Codec::Outcome::kRefused) << i;
      held += outcome == H264Codec::Outcome::kHeld;
      if (outcome == H264Codec::Outcome::kPicture) {
        ASSERT_TRUE(SameAsReference(pane, m.bgr24, shown++)) << "picture " << shown - 1;
      }
    }
    while (codec.Drain(pane.bytes.get(), false)) {
      ASSERT_TRUE(SameAsReference(pane, m.bgr24, shown++)) << "drained picture " << shown - 1;
    }
    EXPECT_EQ(shown, (gop + 1) * kGop);
  }
  EXPECT_GT(held, 0);
  EXPECT_EQ(codec.Drain(pane.bytes.get(), false), nullptr);
}

// Without B-frames nothing is held, so a drain at a GOP's end changes nothing: a GOP that does not
// start with a key frame still decodes from the reference pictures before it.
TEST(H264Codec, DrainWithNothingHeldKeepsTheReferencePictures) {
  H264Codec codec;
  PaneBuffer pane(kWidth, kHeight, 24);
  ASSERT_TRUE(pane.Initialize(codec));
  for (int i = 0; i < kGop; ++i) {
    ASSERT_NE(DecodeInto(codec, H264Codec::VENDOR_PLAIN, Stream().pictures.at(i), pane), nullptr) << i;
    if (i == 5) {
      EXPECT_EQ(codec.Drain(pane.bytes.get(), false), nullptr);
    }
    ASSERT_TRUE(SameAsReference(pane, Stream().bgr24, i)) << i;
  }
}

// The parser tells each picture's place in showing order without decoding: rising where the frames are
// shown as stored, out of stored order with B-frames (the order a decoder shows them in); and the size
// the parameter sets give.
TEST(H264Parser, PictureOrderAndSizeWithoutDecoding) {
  ASSERT_EQ(BFrameStream().pictures.size(), static_cast<size_t>(kFrames)) << "ffmpeg with libx264 is needed";
  for (const bool bframes : {false, true}) {
    const auto& pictures = bframes ? BFrameStream().pictures : Stream().pictures;
    H264Parser parser;
    std::vector<int> orders;
    for (int i = 0; i < kGop; ++i) {
      const std::optional<H264Parser::Picture> picture = parser.Parse(pictures[i]);
      ASSERT_TRUE(picture.has_value()) << i;
      EXPECT_EQ(picture->width, kWidth);
      EXPECT_EQ(picture->height, kHeight);
      orders.push_back(picture->order);
    }
    EXPECT_EQ(std::is_sorted(orders.begin(), orders.end()), !bframes);
    EXPECT_EQ(std::set<int>(orders.begin(), orders.end()).size(), orders.size());
  }
  EXPECT_FALSE(H264Parser().Parse({}).has_value());
}

TEST(H264Codec, DecodeBeforeInitializeGivesNothing) {
  H264Codec codec;
  PaneBuffer pane(kWidth, kHeight, 24);
  EXPECT_EQ(DecodeInto(codec, H264Codec::VENDOR_PLAIN, Stream().pictures.at(0), pane), nullptr);
}

TEST(H264Codec, InitializeStartsAFreshDecoder) {
  H264Codec codec;
  PaneBuffer pane(kWidth, kHeight, 24);
  ASSERT_TRUE(pane.Initialize(codec));
  ASSERT_NE(DecodeInto(codec, H264Codec::VENDOR_PLAIN, Stream().pictures.at(0), pane), nullptr);
  ASSERT_TRUE(pane.Initialize(codec));
  EXPECT_EQ(DecodeInto(codec, H264Codec::VENDOR_PLAIN, Stream().pictures.at(1), pane), nullptr);
}

// Damaged input yields a picture or nothing, never a read outside the given bytes (checked under
// AddressSanitizer: every input sits in memory of exactly its size), and the decoder is sound again
// by the second key frame. (After a damaged key frame libavcodec's error concealment can still spoil
// the first following one.)
TEST(H264Codec, DamagedInputIsSurvivedAndKeyFramesDecodeAgain) {
  const std::span<const uint8_t> key = Stream().pictures.at(0);
  const std::span<const uint8_t> p = Stream().pictures.at(1);
  const std::span<const uint8_t> nextKey = Stream().pictures.at(kGop);
  std::mt19937 random(7);
  std::vector<uint8_t> garbage(5000);
  for (uint8_t& byte : garbage) byte = static_cast<uint8_t>(random());
  std::vector<uint8_t> startCodesOnly = {0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1};
  std::vector<uint8_t> corruptedKey(key.begin(), key.end());
  for (size_t i = corruptedKey.size() / 3; i < corruptedKey.size(); i += 7) corruptedKey[i] ^= 0x5A;
  std::vector<uint8_t> garbageAfterStartCode = Concatenate(std::vector<uint8_t>{0, 0, 1, 0x65}, garbage);

  struct Case {
    const char* name;
    std::span<const uint8_t> bytes;
  };
  const Case cases[] = {
      {"key frame cut in half", key.first(key.size() / 2)},
      {"key frame cut after its parameter sets and 3 bytes", key.first(40)},
      {"P frame cut to 5 bytes", p.first(5)},
      {"random bytes", garbage},
      {"IDR header over random bytes", garbageAfterStartCode},
      {"start codes only", startCodesOnly},
      {"key frame with flipped bits", corruptedKey},
      {"one byte", key.first(1)},
  };
  for (const H264Codec::VENDOR vendor : {H264Codec::VENDOR_WATERMARKED, H264Codec::VENDOR_PLAIN}) {
    H264Codec codec;
    PaneBuffer pane(kWidth, kHeight, 24);
    ASSERT_TRUE(pane.Initialize(codec));
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "vendor " << vendor << ": " << c.name);
      int forged = 0;
      DecodeInto(codec, vendor, Payload(vendor, c.bytes), pane, true, &forged);
      // The raw bytes, without a watermark header, for the watermarked vendor too.
      DecodeInto(codec, vendor, c.bytes, pane, true, &forged);
      ASSERT_NE(DecodeInto(codec, vendor, Payload(vendor, nextKey), pane), nullptr);
      ASSERT_NE(DecodeInto(codec, vendor, Payload(vendor, key), pane), nullptr);
      EXPECT_TRUE(SameAsReference(pane, Stream().bgr24, 0));
    }
  }
}

TEST(H264Codec, TooShortOrMissingInputGivesNothing) {
  H264Codec codec;
  PaneBuffer pane(kWidth, kHeight, 24);
  ASSERT_TRUE(pane.Initialize(codec));
  const std::vector<uint8_t> headerOnly(8, 0);
  int forged = 0;
  for (unsigned int length : {0u, 7u, 8u}) {
    ExactBytes bytes(std::span<const uint8_t>(headerOnly).first(std::max(length, 1u)));
    EXPECT_EQ(codec.Decode(H264Codec::VENDOR_WATERMARKED, bytes.data(), length, kWidth, kHeight, pane.bytes.get(),
                           true, &forged, false),
              nullptr);
  }
  EXPECT_EQ(codec.Decode(H264Codec::VENDOR_PLAIN, nullptr, 100, kWidth, kHeight, pane.bytes.get(), false, nullptr,
                         false),
            nullptr);
  ExactBytes key(Stream().pictures.at(0));
  EXPECT_EQ(codec.Decode(static_cast<H264Codec::VENDOR>(2), key.data(), key.size(), kWidth, kHeight, pane.bytes.get(),
                         false, nullptr, false),
            nullptr);
  // No picture buffer: the picture is decoded (so that the next P frame has its reference) but not shown.
  EXPECT_EQ(codec.Decode(H264Codec::VENDOR_PLAIN, key.data(), key.size(), kWidth, kHeight, nullptr, false, nullptr,
                         false),
            nullptr);
  EXPECT_NE(DecodeInto(codec, H264Codec::VENDOR_PLAIN, Stream().pictures.at(1), pane), nullptr);
  EXPECT_TRUE(SameAsReference(pane, Stream().bgr24, 1));
}

// Blocks as the recorder writes them: predictor 1000, step index 0, every code 7 (largest rise).
TEST(H264Codec, DecodeAudioTurnsBlocksIntoSamples) {
  std::vector<uint8_t> blocks(3 * 16 + 5, 0x77);  // 3 blocks and 5 bytes of a fourth
  for (int b = 0; b < 3; ++b) {
    blocks[b * 16 + 0] = 1000 & 0xFF;
    blocks[b * 16 + 1] = 1000 >> 8;
    blocks[b * 16 + 2] = 0;
    blocks[b * 16 + 3] = 0;
  }
  ExactBytes input(blocks);
  std::vector<uint8_t> output(H264Codec::kMaxAudioOutputBytes, 0xEE);
  H264Codec codec;
  ASSERT_EQ(codec.DecodeAudio(input.data(), input.size(), output.data()), 3 * 25 * 2);
  std::vector<int16_t> samples(3 * 25);
  std::memcpy(samples.data(), output.data(), samples.size() * 2);
  // Steps 7, 16, 34: 7>>3 + 7 + 7>>1 + 7>>2 = 11, then 30, then 63.
  for (int b = 0; b < 3; ++b) {
    EXPECT_EQ(samples[b * 25 + 0], 1000);
    EXPECT_EQ(samples[b * 25 + 1], 1011);
    EXPECT_EQ(samples[b * 25 + 2], 1041);
    EXPECT_EQ(samples[b * 25 + 3], 1104);
  }
  EXPECT_EQ(output[3 * 25 * 2], 0xEE);  // nothing written for the partial block
}

TEST(H264Codec, DecodeAudioNeverWritesPastItsBuffer) {
  std::vector<uint8_t> blocks(200000, 0);
  ExactBytes input(blocks);
  auto output = std::make_unique<uint8_t[]>(H264Codec::kMaxAudioOutputBytes);
  H264Codec codec;
  EXPECT_EQ(codec.DecodeAudio(input.data(), input.size(), output.get()),
            static_cast<int>(H264Codec::kMaxAudioOutputBytes));
  EXPECT_EQ(codec.DecodeAudio(input.data(), 15, output.get()), 0);
  EXPECT_EQ(codec.DecodeAudio(nullptr, 16, output.get()), 0);
}

TEST(H264Codec, StuffingCopiesTheVideoBytes) {
  H264Codec codec;
  std::vector<char> input = {0, 0, 0, 1, 0x67, 0x42, 0, 0x1E};
  std::vector<char> output(16, 'x');
  ASSERT_EQ(codec.Stuffing(output.data(), input.data(), 1, static_cast<int>(input.size())), 8);
  EXPECT_TRUE(std::equal(input.begin(), input.end(), output.begin()));
  EXPECT_EQ(output[8], 'x');
  EXPECT_EQ(codec.Stuffing(output.data(), input.data(), 0, 0), 0);
  EXPECT_EQ(codec.Stuffing(output.data(), input.data(), 0, -5), 0);
  EXPECT_EQ(codec.Stuffing(output.data(), input.data(), 0, H264Codec::kMaxStuffingBytes + 1), 0);
}

}  // namespace

}  // namespace orvanto::media
