#include "recovery/GopRecogniser.h"

#include <cstring>

#include "media/FramePayload.h"
#include "stream/FrameHeader.h"
#include "stream/GopHeaderLayout.h"
#include "stream/GopHeaderPrint.h"
#include "stream/GopLayout.h"

namespace orvanto::recovery {
namespace {

using namespace stream::gop_layout;

// Where the version's stored image keeps its parts; the size field is where the candidate search looks.
template <class Tr>
struct Layout;
template <>
struct Layout<recdb::V4> {
  static constexpr uint32_t kHeader = kV4HeaderSize;
  static constexpr uint32_t kSlot = kV4SlotSize;
  static constexpr uint32_t kPayload = kV4PayloadStart;
  static constexpr size_t kSizeAt = offsetof(stream::GopHeaderLayout, size);
};
template <>
struct Layout<recdb::V3> {
  static constexpr uint32_t kHeader = kHeaderSize;
  static constexpr uint32_t kSlot = kSlotSize;
  static constexpr uint32_t kPayload = kPayloadStart;
  static constexpr size_t kSizeAt = offsetof(stream::v3::DBGopHdr, size);
};

// A GOP spans at most 30 video frames, half a minute at the slowest rate; an hour leaves room for a
// recorder that pauses inside one.
constexpr uint32_t kMaxGopSeconds = 3600;

bool KnownResolution(uint8_t res) { return res <= 2 || (res >= 10 && res <= 12); }

bool IsVideo(const stream::DBDataHdr& f) { return (f.type & (stream::kFrameI | stream::kFrameP)) != 0; }

// The header's own fields: in range and consistent among themselves.
bool HeaderHolds(const stream::GopHeaderLayout& h) {
  const int video = stream::gop_hdr::VideoCount(h);
  const int frames = stream::gop_hdr::FrameCount(h);
  return h.ch < 16 && KnownResolution(h.res) && frames >= 1 && frames <= int(kSlots) && video <= int(kMaxVideo) &&
         h.interval == video && h.start != 0 && h.start <= h.end && h.end - h.start <= kMaxGopSeconds;
}

// A frame header that belongs to this GOP: its channel, a size, a time inside the GOP's, and for a video
// frame the GOP's resolution and rate.
bool FrameHolds(const stream::DBDataHdr& f, const stream::GopHeaderLayout& h) {
  const bool inTime = uint32_t(f.timeSec) >= h.start && uint32_t(f.timeSec) <= h.end && f.timeUsec >= 0 &&
                      f.timeUsec < 1000000;
  return f.ch == h.ch && f.size > 0 && inTime && (!IsVideo(f) || (f.res == h.res && f.ips == h.framerate));
}

// Frames by the type bits, tested in the order I, P, audio; anything else counts as B.
struct Kinds {
  int i = 0, p = 0, b = 0, a = 0;
  void Count(uint8_t type) {
    (type & stream::kFrameI) ? ++i : (type & stream::kFrameP) ? ++p : (type & stream::kFrameAudio) ? ++a : ++b;
  }
  bool Match(const stream::GopHeaderLayout& h) const { return i == h.I && p == h.P && b == h.B && a == h.A; }
};

// An Annex-B start code (3 or 4 bytes) and a NAL header that H.264 allows: forbidden bit clear, a type
// from 1 to 23.
bool BeginsWithNalUnit(std::span<const uint8_t> bytes) {
  size_t header = 0;
  if (bytes.size() > 4 && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 1) {
    header = 4;
  } else if (bytes.size() > 3 && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 1) {
    header = 3;
  } else {
    return false;
  }
  const int type = bytes[header] & 0x1F;
  return (bytes[header] & 0x80) == 0 && type >= 1 && type <= 23;
}

// Every frame's payload in its layout, every video frame's picture behind a start code.
template <class Tr>
void CheckPayloads(std::span<const uint8_t> image, std::span<const stream::DBDataHdr> frames, Recognised& r) {
  uint64_t at = Layout<Tr>::kPayload;
  for (size_t i = 0; i < frames.size(); ++i) {
    const stream::FrameHeader f(frames[i]);
    const auto payload = image.subspan(size_t(at), f.size);
    at += f.size;
    Damage damage = Damage::kNone;
    if (media::FamilyOf(f.codec) == media::StreamFamily::kNone) {
      damage = Damage::kNoLayout;
    } else if (IsVideo(f) && !BeginsWithNalUnit(media::StoredH264(f, payload))) {
      damage = Damage::kNoStartCode;
    }
    if (damage != Damage::kNone) {
      r.verdict = Verdict::kDamaged;
      r.damage = damage;
      r.damagedFrame = uint8_t(i);
      return;
    }
  }
}

// Zero bytes compared the library's way (vector instructions), a page or a cache line at a time.
constexpr size_t kZeroPage = 4096;
constexpr size_t kZeroLine = 64;
const uint8_t kZeros[kZeroPage] = {};

bool AllZero(const uint8_t* p, size_t n) { return std::memcmp(p, kZeros, n) == 0; }

// In a run of zero bytes every size field reads 0: the last place p of the run from which a size field
// still reads only zeros, found a page, then a line, at a time. end: where the bytes behind bytes end.
size_t SkipZeros(const uint8_t* bytes, size_t p, size_t end) {
  for (const size_t run : {kZeroPage, kZeroLine}) {
    while (p + run <= end && AllZero(bytes + p, run)) {
      p += run - sizeof(uint32_t);
    }
  }
  return p;
}

}  // namespace

std::string DamageText(Damage damage, int frame) {
  const std::string which = "frame " + std::to_string(frame);
  switch (damage) {
    case Damage::kPastBlockEnd: return "its image runs past the end of its data block";
    case Damage::kCutOff: return "the disk ends inside its image";
    case Damage::kNoLayout: return which + " is of a codec without a known payload layout";
    case Damage::kNoStartCode: return which + " holds no H.264 start code where its picture begins";
    case Damage::kNone: break;
  }
  return {};
}

template <class Tr>
size_t GopRecogniser<Tr>::NextCandidate(std::span<const uint8_t> block, size_t from) {
  using L = Layout<Tr>;
  constexpr uint32_t kMin = L::kPayload + 1;
  constexpr uint32_t kMax = Tr::kMaxGopSize;
  if (block.size() < kMin) {
    return block.size();
  }
  // A GOP needs its header area and at least one payload byte.
  const size_t last = block.size() - kMin;
  const uint8_t* sizeField = block.data() + L::kSizeAt;
  const size_t zeroEnd = block.size() - L::kSizeAt;  // where the bytes a size field can read end
  static_assert(kMax < (1u << 24), "a size in range has a zero high byte");
  for (size_t p = from; p <= last; ++p) {
    // Only a zero high byte can begin a size in range: the library finds the next one quickly.
    const auto* high = static_cast<const uint8_t*>(std::memchr(sizeField + p + 3, 0, last - p + 1));
    if (!high) {
      break;
    }
    p = size_t(high - 3 - sizeField);
    uint32_t size;
    std::memcpy(&size, sizeField + p, sizeof size);
    if (size - kMin <= kMax - kMin) {
      return p;
    }
    if (size == 0) {
      p = SkipZeros(sizeField, p, zeroEnd);
    }
  }
  return block.size();
}

template <class Tr>
Recognised GopRecogniser<Tr>::At(std::span<const uint8_t> at, uint64_t toBlockEnd) {
  using L = Layout<Tr>;
  Recognised r;
  if (at.size() < L::kPayload) {
    return r;
  }
  typename Tr::GopHdr stored;
  std::memcpy(&stored, at.data(), sizeof stored);
  stream::GopHeaderLayout h;
  stream::gop_hdr::CopyFields(h, stored);
  if (h.size <= L::kPayload || h.size > Tr::kMaxGopSize || !HeaderHolds(h)) {
    return r;
  }
  const int count = stream::gop_hdr::FrameCount(h);
  stream::DBDataHdr frames[kSlots];
  Kinds kinds;
  uint64_t payloads = 0;
  for (int i = 0; i < count; ++i) {
    std::memcpy(&frames[i], at.data() + L::kHeader + size_t(i) * L::kSlot, sizeof frames[i]);
    if (!FrameHolds(frames[i], h)) {
      return r;
    }
    kinds.Count(frames[i].type);
    payloads += frames[i].size;
  }
  if (!kinds.Match(h) || L::kPayload + payloads != h.size) {
    return r;
  }
  r = {Verdict::kGop, Damage::kNone, 0, h.ch, uint8_t(count), h.size, h.start, h.end};
  if (h.size > toBlockEnd || h.size > at.size()) {
    r.verdict = Verdict::kDamaged;
    r.damage = h.size > toBlockEnd ? Damage::kPastBlockEnd : Damage::kCutOff;
    return r;
  }
  CheckPayloads<Tr>(at.first(h.size), std::span(frames, size_t(count)), r);
  return r;
}

template class GopRecogniser<recdb::V4>;
template class GopRecogniser<recdb::V3>;

}  // namespace orvanto::recovery
