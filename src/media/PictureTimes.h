#pragma once
// Which stored time each decoded picture of a GOP takes. The recorder stamps its frames in the order it
// stores them, which is the order they are decoded in; with B-frames a decoder gives the pictures in
// another order, the order they are shown in. The rule every path follows: within a GOP, the picture
// shown k-th takes the k-th smallest stored time of the GOP's video frames (with the frame that carries
// that time: its header and its watermark verdict).
//
// Frames are added as they go to the decoder, in stored order, and each picture that comes out takes the
// smallest time not yet taken. When the GOP's frames are all added before the first picture is asked
// for, or their times rise in stored order (as recorders write them), that is exactly the rule above.
// The GOP ends where the decoder is drained or started afresh (a seek, a change of direction): Restart.

#include <cstddef>
#include <optional>
#include <vector>

#include "stream/FrameHeader.h"

namespace orvanto::media {

class PictureTimes {
 public:
  struct Frame {
    stream::FrameHeader header;
    bool forged = false;  // its watermark failed
  };

  // A video frame of the GOP that went to the decoder.
  void Add(const stream::FrameHeader& header, bool forged = false);
  // The frame whose time the next picture takes; nothing once every frame added has given its time.
  std::optional<Frame> Next();
  // Frames added whose time no picture has taken yet.
  size_t Waiting() const { return waiting_.size(); }
  // A new GOP: what the last one left untaken is forgotten.
  void Restart() { waiting_.clear(); }

 private:
  std::vector<Frame> waiting_;  // by time; frames of the same time in the order they came
};

}  // namespace orvanto::media
