#pragma once
// Every frame of a time range from a recording source, for the jobs that must account for each one
// (the evidence export and the integrity report). Any RecordingSource serves: the reader opens it,
// places it a little before the range and reads forward until the range is passed.
//
// A GOP that reaches into the range is taken whole from its first frame (so that its key frame comes
// with it); frames after the range's last second are left out. A GOP whose bytes cannot be read, whose
// frames do not fit its image or do not agree with its header (their times, their channel), or whose
// entry in a list disagrees with its own header, is reported as damaged and skipped, and so is a block
// its group counts in use that holds nothing; reading goes on. A GOP's headers are not trusted to say
// where it lies: it is judged by its header's times and by its frames'.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "media/FramePayload.h"
#include "sources/RecordingSource.h"
#include "stream/FrameHeader.h"
#include "stream/Gop.h"

namespace orvanto::evidence {

// Stored UTC seconds, both ends included; the default is everything.
struct TimeRange {
  int32_t from = INT32_MIN;
  int32_t to = INT32_MAX;
};

// A frame's time in microseconds since 1970.
inline int64_t FrameTimeUs(const stream::FrameHeader& h) { return int64_t{h.timeSec} * 1000000 + h.timeUsec; }

// Where a frame's bytes lie in the source.
struct FramePlace {
  sources::GopOrigin gop;
  int index = 0;        // in its GOP
  int64_t offset = -1;  // of its payload in the source file or on the disk (-1: not known)
};

struct RangeFrame {
  stream::FrameHeader header;
  media::FramePayload split;  // valid while the GOP is being handled
  int64_t timeUs = 0;
  bool video = false;        // an I or P frame
  bool watermarked = false;  // a codec 0/2 video frame, whose watermark was checked
  bool forged = false;       // ... and does not hold
  FramePlace place;
};

// One GOP of a wanted channel as read: its frames, whose splits point into the converted GOP it carries
// along (so that whoever keeps the frames keeps their bytes).
struct RangeGop {
  std::unique_ptr<stream::Gop> bytes;
  std::vector<RangeFrame> frames;
};

struct DamagedGop {
  sources::GopOrigin origin;
  int channel = -1;          // -1: not known
  int32_t start = 0;         // stored start second (0: not known)
  std::string reason;
};

class RangeReader final : private sources::GopSink {
 public:
  class Handler {
   public:
    // One GOP of a wanted channel, its frames in stored order, all within the range's end.
    virtual void Gop(RangeGop gop) = 0;
    virtual void Damaged(const DamagedGop& gop) = 0;
    // How far reading has come through the range, 0..1.
    virtual void Reached(double /*fraction*/) {}
    virtual bool StopRequested() { return false; }

   protected:
    ~Handler() = default;
  };

  enum class Outcome { kDone, kStopped };

  // An opened source and what it spans; channels: bit n for channel n.
  RangeReader(sources::RecordingSource& source, const sources::OpenedRecording& opened, TimeRange range,
              uint16_t channels);

  Outcome Run(Handler& handler);
  // The GOPs that gave frames, in reading order.
  const std::vector<sources::GopOrigin>& UsedGops() const { return used_; }
  // What the opened source says it spans.
  const sources::OpenedRecording& Opened() const { return opened_; }

  // Seconds read before the range's start: a GOP holds at most 30 frames, which at the slowest rate code
  // (about one frame a second) span half a minute.
  static constexpr int32_t kLookBackSeconds = 60;

 private:
  int AddGop(std::span<const uint8_t> image, sources::GopImageKind kind, const sources::GopOrigin& origin) override;
  void Damaged(const sources::SourceDamage& damage) override;
  // Whether stored [start, end] seconds reach into the range.
  bool Touches(uint32_t start, uint32_t end) const;
  // The GOP's frames into `frames`; the reason when it is damaged.
  static std::string CollectFrames(stream::Gop& gop, sources::GopImageKind kind, const sources::GopOrigin& origin,
                                   std::vector<RangeFrame>& frames);

  sources::RecordingSource& source_;
  const TimeRange range_;
  const uint16_t channels_;
  const sources::OpenedRecording opened_;
  Handler* handler_ = nullptr;
  bool stopped_ = false;
  bool sawGop_ = false;      // in the current read
  bool allPastEnd_ = true;   // every GOP of the current read starts after the range
  std::optional<int64_t> damagedGop_;  // the GOP the source just reported: it is not taken when it comes
  std::vector<sources::GopOrigin> used_;
};

}  // namespace orvanto::evidence
