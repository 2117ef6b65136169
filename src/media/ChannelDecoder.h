#pragma once
// One channel's frames decoded as the frame path decodes them, without panes: the picture into a
// buffer of its own (24 or 32 bits per pixel, rows packed), the sound into 16-bit mono samples. For
// the decode and sound verbs, their tests and benchmarks.

#include <cstdint>
#include <span>
#include <vector>

#include "media/FramePayload.h"
#include "codec/G726Decoder.h"
#include "media/H264Codec.h"
#include "stream/FrameHeader.h"

namespace orvanto::media {

class ChannelPictureDecoder {
 public:
  // checkWatermark: ask for the codec 0/2 watermark test; deinterlace: blend row pairs of pictures
  // taller than 288 rows (the viewer's Deinterlace option).
  ChannelPictureDecoder(int bitsPerPixel, bool checkWatermark, bool deinterlace);

  // Decodes the picture of frame h with payload p (h.size bytes; a codec 5 key frame's prefix is
  // written to). The decoder starts afresh at the frame's size whenever the codec or the picture size
  // changes. True when a picture resulted; frames of an unknown size or codec give none.
  bool Decode(const stream::FrameHeader& h, uint8_t* p);

  // Of the last picture: whether it failed the watermark test (only when the test is asked for).
  bool Forged() const { return forged_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int Stride() const { return stride_; }
  int BitsPerPixel() const { return bitsPerPixel_; }
  std::span<const uint8_t> Picture() const { return picture_; }

 private:
  void Restart(uint16_t codec, int width, int height);

  H264Codec decoder_;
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

class ChannelSoundDecoder {
 public:
  ChannelSoundDecoder();

  // Samples per second of a stream family's sound: 16000 for codec 5, 8000 for codec 0 and 2, else 0.
  static int SampleRate(uint16_t codec);

  // Appends the decoded sound of one split frame (the codec's blocks; a partial last block is left
  // out) to samples and returns how many were appended. The G.726 state carries over between calls.
  size_t Decode(uint16_t codec, const FramePayload& payload, std::vector<int16_t>& samples);

 private:
  codec::G726Decoder g723_;
  H264Codec ima_;  // its DecodeAudio undoes the IMA blocks of codec 0/2
  std::vector<int16_t> block_;
};

}  // namespace orvanto::media
