#pragma once
// One channel's H.264 decoder as the decode paths drive it. H264VideoDecoder is the real one; tests put
// in recorders to see exactly which bytes reach the decoder.

#include <cstdint>
#include <memory>

#include "media/H264Codec.h"

namespace orvanto::media {

class VideoDecoder {
 public:
  virtual ~VideoDecoder() = default;
  // A fresh decoder writing pictures of width x height at bitsPerPixel (24 or 32), rows stride apart.
  virtual bool Initialize(int width, int height, int bitsPerPixel, int stride) = 0;
  // Hands the decoder one frame; a picture that comes out is written into `picture`. *forged (when not
  // null) tells the frame's watermark verdict.
  virtual H264Codec::Outcome Decode(H264Codec::VENDOR vendor, uint8_t* data, uint32_t length, int width, int height,
                                    uint8_t* picture, bool checkWatermark, int* forged, bool deinterlace) = 0;
  // At the end of a GOP: the next picture the decoder still holds, written into `picture`; false when
  // none is left.
  virtual bool Drain(uint8_t* picture, bool deinterlace) = 0;
};

class H264VideoDecoder final : public VideoDecoder {
 public:
  bool Initialize(int width, int height, int bitsPerPixel, int stride) override {
    return codec_.Initialize(width, height, bitsPerPixel, stride);
  }
  H264Codec::Outcome Decode(H264Codec::VENDOR vendor, uint8_t* data, uint32_t length, int /*width*/, int /*height*/,
                            uint8_t* picture, bool checkWatermark, int* forged, bool deinterlace) override {
    return codec_.DecodeFrame(vendor, data, length, picture, checkWatermark, forged, deinterlace);
  }
  bool Drain(uint8_t* picture, bool deinterlace) override { return codec_.Drain(picture, deinterlace) != nullptr; }

 private:
  H264Codec codec_;
};

inline std::unique_ptr<VideoDecoder> MakeH264VideoDecoder() { return std::make_unique<H264VideoDecoder>(); }

}  // namespace orvanto::media
