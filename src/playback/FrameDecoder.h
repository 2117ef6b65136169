#pragma once
// One channel's decoder as the frame path uses it. H264FrameDecoder is the real one; tests put in
// recorders to see exactly which bytes reach the decoder.

#include <memory>

#include "media/H264Codec.h"

namespace orvanto::playback {

class FrameDecoder {
 public:
  virtual ~FrameDecoder() = default;
  virtual bool initialize(int width, int height, int bitsPerPixel, int stride) = 0;
  // True when a picture was written into `picture`.
  virtual bool Decode(media::H264Codec::VENDOR vendor, unsigned char* data, unsigned int length, int width, int height,
                      unsigned char* picture, bool checkWatermark, int* watermarkResult, bool deinterlace) = 0;
  virtual int DecodeAudio(unsigned char* input, unsigned int length, unsigned char* output) = 0;
  virtual int Stuffing(char* output, char* input, int keyFrame, int inputLength) = 0;
};

class H264FrameDecoder final : public FrameDecoder {
 public:
  bool initialize(int width, int height, int bitsPerPixel, int stride) override {
    return codec_.initialize(width, height, bitsPerPixel, stride);
  }
  bool Decode(media::H264Codec::VENDOR vendor, unsigned char* data, unsigned int length, int width, int height,
              unsigned char* picture, bool checkWatermark, int* watermarkResult, bool deinterlace) override {
    return codec_.Decode(vendor, data, length, width, height, picture, checkWatermark, watermarkResult,
                         deinterlace) != nullptr;
  }
  int DecodeAudio(unsigned char* input, unsigned int length, unsigned char* output) override {
    return codec_.DecodeAudio(input, length, output);
  }
  int Stuffing(char* output, char* input, int keyFrame, int inputLength) override {
    return codec_.Stuffing(output, input, keyFrame, inputLength);
  }

 private:
  media::H264Codec codec_;
};

}  // namespace orvanto::playback
