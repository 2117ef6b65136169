// The structural recogniser on real sample GOPs of both database versions and both stream families: each
// field that must be in range, each frame header that must agree, and each damage a payload can show.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "recovery/GopRecogniser.h"
#include "sample/ChannelStream.h"
#include "sample/GopPlan.h"
#include "stream/GopConversion.h"
#include "stream/GopHeaderPrint.h"
#include "stream/GopLayout.h"

namespace orvanto::recovery {
namespace {

using namespace stream::gop_layout;

// A stored image of either version with its fields at hand.
struct Image {
  // The version selects which layout constants, header conversion and recogniser the accessors
  // below use.
  int version = 4;
  std::vector<uint8_t> bytes;

  uint32_t HeaderSize() const { return version == 4 ? kV4HeaderSize : kHeaderSize; }
  uint32_t SlotSize() const { return version == 4 ? kV4SlotSize : kSlotSize; }
  uint32_t PayloadStart() const { return version == 4 ? kV4PayloadStart : kPayloadStart; }

  // A version 3 header is read into its own struct and its fields are copied into the common
  // layout, so the changes below work the same for both versions.
  stream::GopHeaderLayout Header() const {
    stream::GopHeaderLayout h;
    if (version == 4) {
      std::memcpy(&h, bytes.data(), sizeof h);
    } else {
      stream::v3::DBGopHdr v3;
      std::memcpy(&v3, bytes.data(), sizeof v3);
      stream::gop_hdr::CopyFields(h, v3);
    }
    return h;
  }
  // For version 3 the stored header is read first, so that bytes CopyFields does not set keep
  // their stored values when it is written back.
  void SetHeader(const stream::GopHeaderLayout& h) {
    if (version == 4) {
      std::memcpy(bytes.data(), &h, sizeof h);
    } else {
      stream::v3::DBGopHdr v3;
      std::memcpy(&v3, bytes.data(), sizeof v3);
      stream::gop_hdr::CopyFields(v3, h);
      std::memcpy(bytes.data(), &v3, sizeof v3);
    }
  }
  stream::DBDataHdr Frame(int i) const {
    stream::DBDataHdr f;
    // Frame header i sits at HeaderSize() + i × SlotSize().
    std::memcpy(&f, bytes.data() + HeaderSize() + size_t(i) * SlotSize(), sizeof f);
    return f;
  }
  void SetFrame(int i, const stream::DBDataHdr& f) {
    std::memcpy(bytes.data() + HeaderSize() + size_t(i) * SlotSize(), &f, sizeof f);
  }
  // Adds up the sizes of the frames before i, starting from PayloadStart(). Frame 2, for example,
  // starts at PayloadStart() + size of frame 0 + size of frame 1.
  size_t PayloadAt(int i) const {
    size_t at = PayloadStart();
    for (int j = 0; j < i; ++j) at += Frame(j).size;
    return at;
  }

  // By default the block end is one whole block away, so only the image's own length limits it.
  Recognised Judge(uint64_t toBlockEnd = recdb::V4::kBlkSize) const {
    return version == 4 ? GopRecogniser<recdb::V4>::At(bytes, toBlockEnd) : GopRecogniser<recdb::V3>::At(bytes, toBlockEnd);
  }
};

// The first GOP of channel 2 of a sample recording, in the version's layout.
Image SampleGop(int version, int codec) {
  // Three channels of two seconds, from which the first planned GOP of channel 2 is built. A
  // version 3 sample is the version 4 image converted down.
  sample::SampleOptions options;
  options.channels = 3;
  options.seconds = 2;
  options.codec = codec;
  const std::vector<sample::PlannedGop> plan = sample::PlanGops(options, {});
  sample::ChannelStream channel(2, options, nullptr);
  for (const sample::PlannedGop& gop : plan) {
    if (gop.channel == 2) {
      std::vector<sample::SampleFrame> frames = channel.MakeGop(gop);
      std::vector<uint8_t> v4 = sample::BuildVersion4GopImage(frames, 0).bytes;
      return {version, version == 4 ? v4 : stream::version4ToVersion3Image(v4)};
    }
  }
  // An empty image is returned if the plan holds no GOP for channel 2.
  return {};
}

struct Change {
  const char* name;
  std::function<void(Image&)> apply;
  // damage and frame are checked only when the verdict is not kNone.
  Verdict verdict;
  Damage damage = Damage::kNone;
  int frame = 0;
};

// Header and FrameOf read a header, apply the change and write it back, so each change touches one
// field and leaves the rest as written.
void Header(Image& image, const std::function<void(stream::GopHeaderLayout&)>& change) {
  stream::GopHeaderLayout h = image.Header();
  change(h);
  image.SetHeader(h);
}

void FrameOf(Image& image, int i, const std::function<void(stream::DBDataHdr&)>& change) {
  stream::DBDataHdr f = image.Frame(i);
  change(f);
  image.SetFrame(i, f);
}

// Each change is applied to a fresh copy of the sample. Only the last three are still judged to be
// GOPs, and all three are damaged.
const Change kChanges[] = {
    {"as written", [](Image&) {}, Verdict::kGop},
    // The GOP header's own fields.
    {"size below the header area", [](Image& m) { Header(m, [&](auto& h) { h.size = m.PayloadStart(); }); }, Verdict::kNone},
    {"size above the version's largest", [](Image& m) { Header(m, [](auto& h) { h.size = 2097153; }); }, Verdict::kNone},
    {"channel 16", [](Image& m) { Header(m, [](auto& h) { h.ch = 16; }); }, Verdict::kNone},
    {"resolution code 3", [](Image& m) { Header(m, [](auto& h) { h.res = 3; }); }, Verdict::kNone},
    {"no frames", [](Image& m) { Header(m, [](auto& h) { h.I = h.P = h.B = h.A = 0; h.interval = 0; }); }, Verdict::kNone},
    {"31 video frames", [](Image& m) { Header(m, [](auto& h) { h.P = uint8_t(31 - h.I); h.interval = 31; }); }, Verdict::kNone},
    {"interval not the video count", [](Image& m) { Header(m, [](auto& h) { ++h.interval; }); }, Verdict::kNone},
    {"start 0", [](Image& m) { Header(m, [](auto& h) { h.start = 0; }); }, Verdict::kNone},
    {"ends before it starts", [](Image& m) { Header(m, [](auto& h) { h.end = h.start - 1; }); }, Verdict::kNone},
    {"spans more than an hour", [](Image& m) { Header(m, [](auto& h) { h.end = h.start + 3601; }); }, Verdict::kNone},
    // Frame headers that do not belong to it.
    {"a frame of another channel", [](Image& m) { FrameOf(m, 2, [](auto& f) { f.ch = 1; }); }, Verdict::kNone},
    {"a frame of no size", [](Image& m) { FrameOf(m, 1, [](auto& f) { f.size = 0; }); }, Verdict::kNone},
    {"a frame after the GOP's end", [](Image& m) { FrameOf(m, 4, [](auto& f) { f.timeSec += 2; }); }, Verdict::kNone},
    {"microseconds past a second", [](Image& m) { FrameOf(m, 4, [](auto& f) { f.timeUsec = 1000000; }); }, Verdict::kNone},
    {"a video frame of another resolution", [](Image& m) { FrameOf(m, 3, [](auto& f) { f.res = 0; }); }, Verdict::kNone},
    {"a video frame of another rate", [](Image& m) { FrameOf(m, 3, [](auto& f) { f.ips = 1; }); }, Verdict::kNone},
    {"frame types against the counts", [](Image& m) { FrameOf(m, 1, [](auto& f) { f.type = stream::kFrameI; }); }, Verdict::kNone},
    {"sizes that do not add up", [](Image& m) { Header(m, [](auto& h) { ++h.size; }); }, Verdict::kNone},
    // A GOP whose bytes do not hold.
    {"a picture without its start code",
     [](Image& m) { std::memset(m.bytes.data() + m.PayloadAt(3) + (m.Frame(3).codec == 5 ? 64 : 8), 0x5A, 4); },
     Verdict::kDamaged, Damage::kNoStartCode, 3},
    {"a forbidden NAL header bit",
     [](Image& m) {
       auto* start = m.bytes.data() + m.PayloadAt(5) + (m.Frame(5).codec == 5 ? 64 : 8);
       // start[2] == 1 means a three-byte start code, so the NAL header is at index 3; otherwise
       // it is at index 4. Its top bit is set, a bit that H.264 and H.265 NAL headers both require
       // to be zero.
       start[start[2] == 1 ? 3 : 4] |= 0x80;
     },
     Verdict::kDamaged, Damage::kNoStartCode, 5},
    {"a codec without a layout", [](Image& m) { FrameOf(m, 0, [](auto& f) { f.codec = 9; }); }, Verdict::kDamaged,
     Damage::kNoLayout, 0},
};

class GopRecogniserTest : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(GopRecogniserTest, TellsGopsFromOtherBytesAndDamagedOnes) {
  const auto [version, codec] = GetParam();
  const Image original = SampleGop(version, codec);
  // More than five frames are needed because the changes touch frames up to 5.
  ASSERT_GT(stream::gop_hdr::FrameCount(original.Header()), 5);
  for (const Change& c : kChanges) {
    SCOPED_TRACE(c.name);
    Image image = original;
    c.apply(image);
    const Recognised r = image.Judge();
    EXPECT_EQ(r.verdict, c.verdict);
    if (c.verdict == Verdict::kNone) continue;
    EXPECT_EQ(r.damage, c.damage);
    EXPECT_EQ(r.damagedFrame, c.frame);
    EXPECT_EQ(r.channel, 2);
    // A GOP that is recognised reports the full size its header gives, even when it is damaged.
    // The damaged changes leave start and frame counts as they were, which is why these are
    // compared with the original.
    EXPECT_EQ(r.size, image.bytes.size());
    EXPECT_EQ(r.start, original.Header().start);
    EXPECT_EQ(r.frames, stream::gop_hdr::FrameCount(original.Header()));
  }
}

// The sample fits a block end exactly at its size, and one byte less puts it past the block end.
// Once the bytes themselves are one short, the GOP is cut off. Once they are shorter than the
// header area, it is not recognised at all.
TEST_P(GopRecogniserTest, AGopPastItsBlockOrItsDiskIsDamaged) {
  const auto [version, codec] = GetParam();
  Image image = SampleGop(version, codec);
  const uint64_t size = image.bytes.size();
  EXPECT_EQ(image.Judge(size).verdict, Verdict::kGop);
  EXPECT_EQ(image.Judge(size - 1).damage, Damage::kPastBlockEnd);
  image.bytes.resize(size - 1);
  EXPECT_EQ(image.Judge(size).damage, Damage::kCutOff);
  image.bytes.resize(image.PayloadStart() - 1);
  EXPECT_EQ(image.Judge(size).verdict, Verdict::kNone) << "not even its header area";
}

// The search stops at a GOP among zeros and random bytes, and finds nothing where there is none.
TEST_P(GopRecogniserTest, TheSearchFindsTheGopAmongOtherBytes) {
  const auto [version, codec] = GetParam();
  const Image gop = SampleGop(version, codec);
  // A 1 MiB block of zeros with random bytes from 100000 to 300000. The GOP is copied in just
  // after them, at an offset not aligned to anything.
  std::vector<uint8_t> block(1 << 20, 0);
  std::mt19937 random(3);
  for (size_t i = 100000; i < 300000; ++i) block[i] = uint8_t(random());
  constexpr size_t kAt = 300007;
  std::copy(gop.bytes.begin(), gop.bytes.end(), block.begin() + kAt);
  const auto search = [&](std::span<const uint8_t> bytes) {
    // Each candidate NextCandidate offers is judged with the distance to the span's end as its
    // block end. The search returns the first position not judged kNone, or the span's size if
    // there is none.
    for (size_t p = 0; (p = version == 4 ? GopRecogniser<recdb::V4>::NextCandidate(bytes, p)
                                         : GopRecogniser<recdb::V3>::NextCandidate(bytes, p)) < bytes.size();
         ++p) {
      const Recognised r = version == 4 ? GopRecogniser<recdb::V4>::At(bytes.subspan(p), bytes.size() - p)
                                        : GopRecogniser<recdb::V3>::At(bytes.subspan(p), bytes.size() - p);
      if (r.verdict != Verdict::kNone) return p;
    }
    return bytes.size();
  };
  EXPECT_EQ(search(block), kAt);
  // A span that ends where the GOP would start must yield no position other than its own size.
  EXPECT_EQ(search(std::span<const uint8_t>(block).first(kAt)), kAt) << "nothing before it";
}

// Each database version is run with both codecs, 5 and 2.
INSTANTIATE_TEST_SUITE_P(Versions, GopRecogniserTest,
                         ::testing::Values(std::pair{4, 5}, std::pair{3, 5}, std::pair{4, 2}, std::pair{3, 2}),
                         [](const auto& param) {
                           return "Version" + std::to_string(param.param.first) + "Codec" + std::to_string(param.param.second);
                         });

}  // namespace
}  // namespace orvanto::recovery
