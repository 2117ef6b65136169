#pragma once
// Owning handles for the libavcodec objects the evidence files use.

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace orvanto::evidence {

struct CodecContextFree {
  void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct PacketFree {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFree {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;

// Microseconds to a stream's time base.
inline int64_t ToStreamTime(int64_t us, const AVStream& stream) {
  return av_rescale_q(us, AVRational{1, 1000000}, stream.time_base);
}

}  // namespace orvanto::evidence
