#include "evidence/RangeReader.h"

#include <algorithm>
#include <optional>

#include "media/Watermark.h"
#include "stream/GopConversion.h"
#include "stream/GopLayout.h"

namespace orvanto::evidence {

namespace {

using sources::GopImageKind;

std::unique_ptr<stream::Gop> Convert(std::span<const uint8_t> image, GopImageKind kind) {
  return kind == GopImageKind::kVersion3 ? stream::fromVersion3Image(image) : stream::fromVersion4Image(image);
}

// Where the payloads begin in the stored image (the Gop in memory packs them from kPayloadStart).
int64_t StoredPayloadStart(GopImageKind kind) {
  return kind == GopImageKind::kVersion3 ? stream::gop_layout::kPayloadStart : stream::gop_layout::kV4PayloadStart;
}

bool Wanted(uint16_t channels, int ch) { return ch >= 0 && ch < 16 && (channels >> ch) & 1; }

// What a GOP's frame headers say of it, read before anything else is (its header's count within its slots).
struct FrameSpan {
  int channel = -1;        // of its first frame
  int32_t firstSecond = 0;
  int32_t lastSecond = 0;
  int i = 0, p = 0, a = 0, other = 0;  // frames by type, counted as a GOP header counts them
};

std::optional<FrameSpan> SpanOfFrames(const stream::Gop& gop) {
  const int count = gop.hdr().frameCount();
  if (count <= 0 || count > static_cast<int>(stream::gop_layout::kSlots)) {
    return std::nullopt;
  }
  const stream::FrameHeader first = gop.frameHdr(0);
  FrameSpan span{first.ch, first.timeSec, gop.frameHdr(count - 1).timeSec};
  for (int f = 0; f < count; ++f) {
    const uint8_t type = gop.frameHdr(f).type;
    ++((type & stream::kFrameI) ? span.i : (type & stream::kFrameP) ? span.p : (type & stream::kFrameAudio) ? span.a : span.other);
  }
  return span;
}

// A header takes its start from its first frame, its end from its last, and counts its frames by type:
// where it and the frames differ, the header (or the frames) were damaged or altered.
std::string HeaderDisagreement(const stream::GopHeader& hdr, const FrameSpan& frames) {
  if (static_cast<int32_t>(hdr.start) != frames.firstSecond || static_cast<int32_t>(hdr.end) != frames.lastSecond) {
    return "its header says seconds " + std::to_string(hdr.start) + " to " + std::to_string(hdr.end) +
           ", its frames " + std::to_string(static_cast<uint32_t>(frames.firstSecond)) + " to " +
           std::to_string(static_cast<uint32_t>(frames.lastSecond));
  }
  if (hdr.I != frames.i || hdr.P != frames.p || hdr.A != frames.a || hdr.B != frames.other) {
    const auto counts = [](int i, int p, int b, int a) {
      return std::to_string(i) + " I, " + std::to_string(p) + " P, " + std::to_string(b) + " B and " +
             std::to_string(a) + " sound frames";
    };
    return "its header counts " + counts(hdr.I, hdr.P, hdr.B, hdr.A) + ", its frames are " +
           counts(frames.i, frames.p, frames.other, frames.a);
  }
  return {};
}

}  // namespace

RangeReader::RangeReader(sources::RecordingSource& source, const sources::OpenedRecording& opened, TimeRange range,
                         uint16_t channels)
    : source_(source), range_(range), channels_(channels), opened_(opened) {}

RangeReader::Outcome RangeReader::Run(Handler& handler) {
  handler_ = &handler;
  const int32_t lookFrom = range_.from < INT32_MIN + kLookBackSeconds ? INT32_MIN : range_.from - kLookBackSeconds;
  const foundation::DateTime start(lookFrom, 0);
  if (!source_.Locate(start, false).found) {
    return Outcome::kDone;  // nothing at or after the range's start
  }
  // Reading in large steps: the request of the fastest speed on the largest grid.
  const sources::ReadRequest request{start, false, sources::PlayState::kPlayingForward, 4, 4};
  for (;;) {
    if (stopped_ || (stopped_ = handler.StopRequested())) {
      return Outcome::kStopped;
    }
    sawGop_ = false;
    allPastEnd_ = true;
    const sources::ReadResult result = source_.Read(request, *this);
    if (result == sources::ReadResult::kNothingLeft) {
      break;
    }
    if (result == sources::ReadResult::kFailed || result == sources::ReadResult::kEndsEarly) {
      const std::optional<sources::GopOrigin> skipped = source_.SkipUnreadable(false);
      handler.Damaged({skipped.value_or(sources::GopOrigin{}), -1, 0, "cannot be read"});
      if (!skipped) {
        break;  // nothing can be read past it
      }
      continue;
    }
    if (sawGop_ && allPastEnd_) {
      break;
    }
  }
  handler.Reached(1.0);
  return Outcome::kDone;
}

bool RangeReader::Touches(uint32_t start, uint32_t end) const {
  return static_cast<int32_t>(start) <= range_.to && static_cast<int32_t>(end) >= range_.from;
}

// Damage that may lie in the range: where any of its headers puts it, or anywhere when none tells.
void RangeReader::Damaged(const sources::SourceDamage& damage) {
  const bool mayTouch = damage.times.empty() ||
                        std::any_of(damage.times.begin(), damage.times.end(),
                                    [this](const auto& span) { return Touches(span.first, span.second); });
  damagedGop_ = damage.origin.offset;
  if (mayTouch && !stopped_) {
    const int32_t start = damage.times.empty() ? 0 : static_cast<int32_t>(damage.times.front().first);
    handler_->Damaged({damage.origin, damage.channel, start, damage.reason});
  }
}

// Every GOP read is taken (0), so that a read stops after its usual number of GOPs whatever they hold.
int RangeReader::AddGop(std::span<const uint8_t> image, GopImageKind kind, const sources::GopOrigin& origin) {
  // A read takes many GOPs: a stop is heeded between them.
  if (stopped_ || (stopped_ = handler_->StopRequested())) {
    return 0;
  }
  sawGop_ = true;
  RangeGop read{Convert(image, kind), {}};
  stream::Gop& gop = *read.bytes;
  const stream::GopHeader& hdr = gop.hdr();
  // Where the GOP lies, by its header and by its frames (a damaged header must not hide it).
  const std::optional<FrameSpan> frames = SpanOfFrames(gop);
  const auto start = static_cast<int32_t>(hdr.start);
  if (start <= range_.to || (frames && frames->firstSecond <= range_.to)) {
    allPastEnd_ = false;
  }
  const bool reportedDamaged = damagedGop_ == origin.offset;
  damagedGop_.reset();
  const bool wanted = Wanted(channels_, hdr.ch) || (frames && Wanted(channels_, frames->channel));
  const bool touches = Touches(hdr.start, hdr.end) ||
                       (frames && Touches(static_cast<uint32_t>(frames->firstSecond), static_cast<uint32_t>(frames->lastSecond)));
  if (!wanted || !touches || reportedDamaged) {
    return 0;
  }
  const int64_t first = std::max<int64_t>(range_.from, opened_.first.Seconds());
  const int64_t last = std::min<int64_t>(range_.to, opened_.last.Seconds());
  if (last > first) {
    handler_->Reached(std::clamp(double(int64_t{start} - first) / double(last - first), 0.0, 1.0));
  }
  std::string damage = CollectFrames(gop, kind, origin, read.frames);
  if (damage.empty() && frames) {
    damage = HeaderDisagreement(hdr, *frames);
  }
  if (!damage.empty()) {
    handler_->Damaged({origin, hdr.ch, start, damage});
    return 0;
  }
  // Whole from its first frame when it reaches into the range; nothing after the range's last second.
  std::vector<RangeFrame>& kept = read.frames;
  const bool reachesRange =
      std::any_of(kept.begin(), kept.end(), [&](const RangeFrame& f) { return f.header.timeSec >= range_.from; });
  std::erase_if(kept, [&](const RangeFrame& f) { return f.header.timeSec > range_.to; });
  if (reachesRange && !kept.empty()) {
    used_.push_back(origin);
    handler_->Gop(std::move(read));
  }
  return 0;
}

std::string RangeReader::CollectFrames(stream::Gop& gop, GopImageKind kind, const sources::GopOrigin& origin,
                                       std::vector<RangeFrame>& frames) {
  const int count = gop.hdr().frameCount();
  if (count <= 0) {
    return "holds no frames";
  }
  if (count > static_cast<int>(stream::gop_layout::kSlots)) {
    return "counts " + std::to_string(count) + " frames, more than a GOP holds";
  }
  uint8_t* const base = gop.bytes().data();
  for (int i = 0; i < count; ++i) {
    RangeFrame f;
    f.header = gop.frameHdr(i);
    const std::span<const uint8_t> payload = gop.payload(i);
    const std::string which = "frame " + std::to_string(i);
    if (f.header.size == 0 || payload.size() != f.header.size) {
      return which + " lies outside the GOP's image";
    }
    if (f.header.ch != gop.hdr().ch) {
      return which + " is of channel " + std::to_string(f.header.ch + 1);
    }
    // The split may write a key frame's parameter sets into its prefix: the converted GOP is ours.
    uint8_t* bytes = base + (payload.data() - base);
    if (!media::SplitFramePayload(f.header, bytes, f.split)) {
      return which + " has no readable layout (codec " + std::to_string(f.header.codec) + ")";
    }
    f.timeUs = FrameTimeUs(f.header);
    f.video = (f.header.type & (stream::kFrameI | stream::kFrameP)) != 0;
    f.watermarked = f.video && f.split.vendor == media::H264Codec::VENDOR_WATERMARKED;
    f.forged = f.watermarked && !media::WatermarkHolds({f.split.video, f.split.videoBytes});
    const int64_t inImage = bytes - base - stream::gop_layout::kPayloadStart + StoredPayloadStart(kind);
    f.place = {origin, i, origin.offset < 0 ? -1 : origin.offset + inImage};
    frames.push_back(f);
  }
  return {};
}

}  // namespace orvanto::evidence
