#pragma once
// A channel's frames decoded the way every path decodes them (the viewer's panes, the decode and sound
// verbs, exports): which bytes the decoder gets, when the watermark is tested, when rows are blended,
// and how each stream family's sound becomes 16-bit mono samples.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "codec/G726Decoder.h"
#include "media/FramePayload.h"
#include "media/VideoDecoder.h"
#include "stream/FrameHeader.h"

namespace orvanto::media {

struct DecodedPicture {
  bool shown = false;   // a picture was written
  bool forged = false;  // it failed the watermark test (only when the test was asked for)
};

// Decodes a split frame's video into `picture`: the watermark test only for the watermarked family and
// only when asked; with deinterlace, the rows of pictures taller than 288 (interlaced frames) are blended.
DecodedPicture DecodePicture(VideoDecoder& decoder, const FramePayload& split, int width, int height,
                             uint8_t* picture, bool checkWatermark, bool deinterlace);

// One channel's pictures into a buffer of its own (24 or 32 bits per pixel, rows packed), for the verbs.
class ChannelPictureDecoder {
 public:
  ChannelPictureDecoder(int bitsPerPixel, bool checkWatermark, bool deinterlace,
                        std::unique_ptr<VideoDecoder> decoder = MakeH264VideoDecoder());

  // Decodes the picture of frame h with payload p (h.size bytes; a codec 5 key frame's prefix is written
  // to). The decoder starts afresh at the frame's size whenever the codec or the picture size changes.
  // True when a picture resulted; frames of an unknown size or codec give none.
  bool Decode(const stream::FrameHeader& h, uint8_t* p);

  bool Forged() const { return forged_; }  // of the last picture
  int Width() const { return width_; }
  int Height() const { return height_; }
  int Stride() const { return stride_; }
  int BitsPerPixel() const { return bitsPerPixel_; }
  std::span<const uint8_t> Picture() const { return picture_; }

 private:
  void Restart(uint16_t codec, int width, int height);

  std::unique_ptr<VideoDecoder> decoder_;
  int bitsPerPixel_;
  bool checkWatermark_;
  bool deinterlace_;
  int streamCodec_ = -1;
  int width_ = 0;
  int height_ = 0;
  int stride_ = 0;
  bool forged_ = false;
  std::vector<uint8_t> picture_;
};

// One stream of sound: G.726-24 blocks (codec 5, whose decoder state carries over between frames) or IMA
// ADPCM blocks (codec 0 and 2).
class ChannelSoundDecoder {
 public:
  // Samples per second of a codec's sound: 16000 for codec 5, 8000 for codec 0 and 2, else 0.
  static int SampleRate(uint16_t streamCode);

  // Appends the decoded sound of one split frame (the codec's whole blocks; a partial last block is left
  // out) to samples and returns how many were appended.
  size_t Decode(uint16_t streamCode, const FramePayload& payload, std::vector<int16_t>& samples);
  // The same for a frame's sound bytes.
  size_t Decode(uint16_t streamCode, std::span<const uint8_t> sound, std::vector<int16_t>& samples);

 private:
  codec::G726Decoder g726_;
};

}  // namespace orvanto::media
