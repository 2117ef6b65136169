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
  // True when a picture was written into `picture`; *forged (when not null) tells the watermark verdict.
  virtual bool Decode(H264Codec::VENDOR vendor, uint8_t* data, uint32_t length, int width, int height,
                      uint8_t* picture, bool checkWatermark, int* forged, bool deinterlace) = 0;
};

class H264VideoDecoder final : public VideoDecoder {
 public:
  bool Initialize(int width, int height, int bitsPerPixel, int stride) override {
    return codec_.Initialize(width, height, bitsPerPixel, stride);
  }
  bool Decode(H264Codec::VENDOR vendor, uint8_t* data, uint32_t length, int width, int height, uint8_t* picture,
              bool checkWatermark, int* forged, bool deinterlace) override {
    return codec_.Decode(vendor, data, length, width, height, picture, checkWatermark, forged, deinterlace) != nullptr;
  }

 private:
  H264Codec codec_;
};

inline std::unique_ptr<VideoDecoder> MakeH264VideoDecoder() { return std::make_unique<H264VideoDecoder>(); }

}  // namespace orvanto::media
