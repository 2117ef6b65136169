#pragma once
// The sound track of an evidence file: the decoded 16-bit samples kept as they are (MKV), or encoded to
// AAC by libavcodec (MP4, which has no place for the recorder's own sound codings).
//
// Sound rides in the video frames, so each frame's samples come with where they start by the frame's
// time (media::SoundStartUs). They follow the samples before them while that stays within kSlackUs of
// that start; past that (a gap, or a sample clock that drifted from the frames' times) the track starts
// again there. The PCM
// track keeps every sample; the AAC track cannot overlap itself and leaves out sound that would.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "evidence/ContainerFormat.h"

struct AVFormatContext;

namespace orvanto::evidence {

class SoundTrack {
 public:
  static constexpr int64_t kSlackUs = 100000;

  virtual ~SoundTrack() = default;

  // Adds the track's stream to the file before its header is written; nothing, with error, on failure.
  static std::unique_ptr<SoundTrack> Create(AVFormatContext& file, ContainerFormat format, int sampleRate,
                                            std::string& error);

  // A frame's samples, from startUs on (microseconds from the file's start, frames in time order).
  virtual bool Write(std::span<const int16_t> samples, int64_t startUs) = 0;
  // Writes what is held back, before the file's trailer.
  virtual bool Flush() = 0;
};

// Where each frame's sound starts, by the rule above.
class SoundClock {
 public:
  explicit SoundClock(int sampleRate) : rate_(sampleRate) {}
  // Where `samples` samples that would start at startUs go.
  int64_t Place(int64_t startUs, size_t samples);
  // Where the next sample would go when nothing restarts the clock.
  int64_t NextUs() const;

 private:
  int rate_;
  bool started_ = false;
  int64_t baseUs_ = 0;
  int64_t samplesSinceBase_ = 0;
};

}  // namespace orvanto::evidence
