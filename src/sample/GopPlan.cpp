/*
 * Plans every channel's frames and GOPs before anything is drawn. Segments splits the recording in
 * two around a gap when asked; PlanChannel spaces frames at the frame rate from each segment's
 * start plus a per-channel stagger, and opens a new GOP at a segment's first frame, at each key
 * frame, and whenever a GOP already holds kMaxVideo frames. PlanGops seeds its generator from the
 * options, so the same seed gives the same plan, then orders all channels' GOPs by first frame
 * time, then channel. EventPattern gives event bits on a 24-second cycle.
 */
#include "sample/GopPlan.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "sample/FrameRate.h"
#include "stream/FrameRate.h"
#include "stream/GopLayout.h"

namespace orvanto::sample {
namespace {

constexpr int64_t kMicro = 1'000'000;

struct Segment {
  int64_t startUs;
  int seconds;
};

std::vector<Segment> Segments(const SampleOptions& options) {
  const int64_t start = int64_t{options.start} * kMicro;
  // No gap, or too short to split: one segment.
  if (options.gapSeconds <= 0 || options.seconds < 2) {
    return {{start, options.seconds}};
  }
  // Example: 10 seconds with a 5-second gap gives 5 seconds from start and 5 seconds from start +
  // 10 s.
  const int first = options.seconds / 2;
  return {{start, first}, {start + int64_t{first + options.gapSeconds} * kMicro, options.seconds - first}};
}

void PlanChannel(const SampleOptions& options, std::span<const AccessUnit> wrapped, int channel, int64_t staggerUs,
                 std::vector<PlannedGop>& gops) {
  const double fps = stream::FramesPerSecond(options.ips);
  uint32_t picture = 0;
  for (const Segment& segment : Segments(options)) {
    // The tiny epsilon keeps a product that should be whole but lands just under it from losing a
    // frame.
    const auto count = static_cast<int64_t>(std::floor(segment.seconds * fps + 1e-9));
    const int64_t segmentStart = segment.startUs + staggerUs;
    size_t unit = 0;
    for (int64_t k = 0; k < count; ++k) {
      PlannedFrame frame;
      // Each time is rounded from k, not accumulated, so rounding never drifts.
      frame.timeUs = segmentStart + std::llround(double(k) * kMicro / fps);
      if (wrapped.empty()) {
        frame.key = k % stream::gop_layout::kMaxVideo == 0;
        // Picture numbers run on across segments, so the marker keeps moving.
        frame.source = picture++;
      } else {
        // Each segment starts at the first unit and wraps after the last; with three units the
        // sequence is 0, 1, 2, 0, 1, …
        unit = (k == 0 || unit + 1 == wrapped.size()) ? 0 : unit + 1;  // loops from the first key
        frame.key = wrapped[unit].key;
        frame.source = static_cast<uint32_t>(unit);
      }
      // k == 0 is tested first, so gops.back() is only read once the segment has opened a GOP.
      if (k == 0 || frame.key || gops.back().frames.size() == stream::gop_layout::kMaxVideo) {
        gops.push_back({channel, segmentStart, {}});
      }
      gops.back().frames.push_back(frame);
    }
  }
}

}  // namespace

std::vector<PlannedGop> PlanGops(const SampleOptions& options, std::span<const AccessUnit> wrapped) {
  std::mt19937 random(options.seed);
  const auto period = static_cast<uint32_t>(kMicro / stream::FramesPerSecond(options.ips));
  std::vector<PlannedGop> gops;
  for (int channel = 0; channel < options.channels; ++channel) {
    // The stagger is under one frame period; random() is drawn in channel order, so each channel's
    // value depends on the seed and its place.
    PlanChannel(options, wrapped, channel, random() % period, gops);
  }
  // Stable, so GOPs equal in both time and channel keep their planned order.
  std::stable_sort(gops.begin(), gops.end(), [](const PlannedGop& a, const PlannedGop& b) {
    return a.frames.front().timeUs != b.frames.front().timeUs ? a.frames.front().timeUs < b.frames.front().timeUs
                                                              : a.channel < b.channel;
  });
  return gops;
}

uint16_t EventPattern(int channel, int64_t second, uint32_t seed) {
  constexpr uint16_t kMotion = 0x01, kAlarm = 0x02, kVideoLoss = 0x04, kPanic = 0x08;
  // Example: second 7, channel 1, seed 0 gives phase (7 + 5 + 0) % 24 = 12, which is panic.
  const int64_t phase = (second + channel * 5 + seed % 24) % 24;
  if (phase < 4) return kMotion;
  if (phase >= 6 && phase < 9) return kAlarm | kMotion;
  if (phase >= 11 && phase < 13) return kPanic;
  if (phase >= 16 && phase < 18) return kVideoLoss;
  return 0;
}

}  // namespace orvanto::sample
