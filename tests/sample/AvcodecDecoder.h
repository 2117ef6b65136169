#pragma once
// libavcodec's H.264 decoder as the oracle for the sample writer: one thread, one packet per picture.

#include <cstdint>
#include <optional>
#include <span>

#include "sample/Picture.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace orvanto::sample {

namespace sampletest {

class AvcodecDecoder {
 public:
  AvcodecDecoder();
  ~AvcodecDecoder();
  AvcodecDecoder(const AvcodecDecoder&) = delete;
  AvcodecDecoder& operator=(const AvcodecDecoder&) = delete;

  // The picture the packet decodes to, or nothing (no picture out, or an error).
  std::optional<sample::Picture> Decode(std::span<const uint8_t> packet);

 private:
  AVCodecContext* context_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
};

}  // namespace sampletest

}  // namespace orvanto::sample
