#pragma once
// A channel's frames decoded the way every path decodes them (the viewer's panes, the decode and sound
// verbs, exports): which bytes the decoder gets, when the watermark is tested, when rows are blended,
// and how each stream family's sound becomes 16-bit mono samples.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "codec/G726Decoder.h"
#include "media/FramePayload.h"
#include "media/PictureTimes.h"
#include "media/VideoDecoder.h"
#include "stream/FrameHeader.h"

namespace orvanto::media {

struct DecodedPicture {
  bool taken = false;   // the decoder took the frame (with B-frames its picture may come later)
  bool shown = false;   // a picture was written (with B-frames, maybe of an earlier frame)
  bool forged = false;  // the frame taken failed the watermark test (only when the test was asked for)
};

// Decodes a split frame's video into `picture`: the watermark test only for the watermarked family and
// only when asked; with deinterlace, the rows of pictures taller than 288 (interlaced frames) are blended.
DecodedPicture DecodePicture(VideoDecoder& decoder, const FramePayload& split, int width, int height,
                             uint8_t* picture, bool checkWatermark, bool deinterlace);
// The next picture the decoder holds at the end of a GOP, blended as DecodePicture blends; false when
// none is left.
bool DrainPicture(VideoDecoder& decoder, int height, uint8_t* picture, bool deinterlace);

// One channel's pictures into a buffer of its own (24 or 32 bits per pixel, rows packed), for the verbs.
class ChannelPictureDecoder {
 public:
  ChannelPictureDecoder(int bitsPerPixel, bool checkWatermark, bool deinterlace,
                        std::unique_ptr<VideoDecoder> decoder = MakeH264VideoDecoder());

  // Decodes frame h with payload p (h.size bytes; a codec 5 key frame's prefix is written to), a GOP's
  // frames in stored order. The decoder starts afresh at the frame's size whenever the codec or the
  // picture size changes. True when a picture resulted (Shown tells which time it takes); frames of an
  // unknown size or codec give none.
  bool Decode(const stream::FrameHeader& h, uint8_t* p);
  // After a GOP's last frame: the next picture the decoder still holds (B-frames); false when none is
  // left, and the next GOP begins.
  bool Drain();

  // The stored frame whose time the last picture takes (PictureTimes), with its watermark verdict.
  const PictureTimes::Frame& Shown() const { return shown_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int Stride() const { return stride_; }
  int BitsPerPixel() const { return bitsPerPixel_; }
  std::span<const uint8_t> Picture() const { return picture_; }

 private:
  void Restart(uint16_t codec, int width, int height);
  bool TakeTime();

  std::unique_ptr<VideoDecoder> decoder_;
  int bitsPerPixel_;
  bool checkWatermark_;
  bool deinterlace_;
  int streamCodec_ = -1;
  int width_ = 0;
  int height_ = 0;
  int stride_ = 0;
  std::vector<uint8_t> picture_;
  PictureTimes times_;
  PictureTimes::Frame shown_;
};

// Where the sound a frame carries starts, in microseconds since 1970: it is the sound gathered up to the
// end of the frame, so it ends one frame interval after the frame's time. The evidence files and the
// AVI export both place sound by this rule.
int64_t SoundStartUs(const stream::FrameHeader& h, size_t samples);

// One channel's sound: G.726-24 blocks (codec 5, whose decoder state carries over between frames) or IMA
// ADPCM blocks (codec 0 and 2, each block on its own). The recorder starts its G.726 coder afresh with
// each recording, so a frame that does not follow on from the last one decoded (a gap of more than
// stream::GapThresholdUs, a step back in time, another channel) starts the decoder afresh too: carried
// over, the old state turns the new sound into full-scale clicks.
class ChannelSoundDecoder {
 public:
  // Samples per second of a codec's sound: 16000 for codec 5, 8000 for codec 0 and 2, else 0.
  static int SampleRate(uint16_t streamCode);

  // Appends the decoded sound of frame h (the codec's whole blocks; a partial last block is left out)
  // to samples and returns how many were appended.
  size_t Decode(const stream::FrameHeader& h, const FramePayload& payload, std::vector<int16_t>& samples);
  // The same for the frame's sound bytes.
  size_t Decode(const stream::FrameHeader& h, std::span<const uint8_t> sound, std::vector<int16_t>& samples);

 private:
  void FollowOn(const stream::FrameHeader& h);

  std::optional<codec::G726Decoder> g726_{std::in_place};
  int lastChannel_ = -1;
  int64_t lastUs_ = 0;  // the last frame decoded
};

}  // namespace orvanto::media
