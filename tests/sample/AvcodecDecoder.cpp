/*
 * Wraps libavcodec's H.264 decoder for tests: the constructor opens a single-threaded decoder and
 * allocates one frame and one packet, which every call to Decode reuses and the destructor frees.
 * Decode sends one buffer as a packet and asks for a frame at once. Only when a 4:2:0 planar
 * picture comes out does it copy the three planes, row by row, into a sample::Picture.
 */
#include "AvcodecDecoder.h"

#include <cstring>
#include <stdexcept>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace orvanto::sample {

namespace sampletest {

AvcodecDecoder::AvcodecDecoder() {
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
  context_ = avcodec_alloc_context3(codec);
  // A single thread keeps the decoder from holding frames back for parallel decoding. Decode
  // relies on this, because it asks for a frame right after each packet.
  context_->thread_count = 1;
  if (avcodec_open2(context_, codec, nullptr) < 0) {
    throw std::runtime_error("cannot open the H.264 decoder");
  }
  frame_ = av_frame_alloc();
  packet_ = av_packet_alloc();
}

AvcodecDecoder::~AvcodecDecoder() {
  av_packet_free(&packet_);
  av_frame_free(&frame_);
  avcodec_free_context(&context_);
}

std::optional<sample::Picture> AvcodecDecoder::Decode(std::span<const uint8_t> bytes) {
  // libavcodec expects AV_INPUT_BUFFER_PADDING_SIZE zeroed bytes after the input, so the bytes are
  // copied into a padded buffer.
  std::vector<uint8_t> padded(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
  std::memcpy(padded.data(), bytes.data(), bytes.size());
  packet_->data = padded.data();
  packet_->size = int(bytes.size());
  // Any failure, including no frame being ready yet, gives nullopt rather than an error.
  if (avcodec_send_packet(context_, packet_) < 0 || avcodec_receive_frame(context_, frame_) < 0) {
    return std::nullopt;
  }
  if (frame_->format != AV_PIX_FMT_YUV420P && frame_->format != AV_PIX_FMT_YUVJ420P) {
    return std::nullopt;
  }
  sample::Picture picture(frame_->width, frame_->height);
  auto copyPlane = [&](std::vector<uint8_t>& plane, int index, int w, int h) {
    for (int row = 0; row < h; ++row) {
      // The copy goes row by row because a decoder row of linesize bytes may be wider than the
      // picture, while each plane of the Picture is packed at w bytes per row.
      std::memcpy(&plane[size_t(row) * w], frame_->data[index] + ptrdiff_t(row) * frame_->linesize[index], w);
    }
  };
  copyPlane(picture.y, 0, picture.width, picture.height);
  copyPlane(picture.u, 1, picture.ChromaWidth(), picture.ChromaHeight());
  copyPlane(picture.v, 2, picture.ChromaWidth(), picture.ChromaHeight());
  // Releases the frame's buffers so the same frame can be filled by the next call.
  av_frame_unref(frame_);
  return picture;
}

}  // namespace sampletest

}  // namespace orvanto::sample
