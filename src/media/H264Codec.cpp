/*
 * Decodes one channel's H.264 and IMA ADPCM audio. Initialize opens a single-threaded, low-delay
 * libavcodec decoder and records the output geometry. For each frame, DecodeFrame strips the
 * watermarked prefix, SendPacket copies the bytes into a padded, reused packet and submits it, and
 * ReceivePicture converts at most one ready frame through swscale into the caller's buffer. held_
 * counts accepted packets whose picture has not yet been received. Drain uses it to decide whether
 * to flush with a null packet, and EndDrain resets it. Decoding needs a successful Initialize
 * first; DecodeAudio and Stuffing do not use the decoder.
 */
#include "media/H264Codec.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <span>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include "codec/ImaAdpcm.h"
#include "media/LibavLog.h"
#include "media/RowBlend.h"
#include "media/Watermark.h"

namespace orvanto::media {

namespace {

constexpr int kMaxDimension = 8192;
constexpr int kScaleFlags = SWS_BILINEAR;
// First packet buffer; recorder pictures rarely need more, and a larger one is kept once grown.
constexpr int kInitialPacketBytes = 256 * 1024;

}  // namespace

void H264Codec::CodecContextDeleter::operator()(AVCodecContext* context) const {
  avcodec_free_context(&context);
}
void H264Codec::FrameDeleter::operator()(AVFrame* frame) const { av_frame_free(&frame); }
void H264Codec::PacketDeleter::operator()(AVPacket* packet) const { av_packet_free(&packet); }
void H264Codec::ScalerDeleter::operator()(SwsContext* scaler) const { sws_freeContext(scaler); }

H264Codec::H264Codec() : packet_(av_packet_alloc()), frame_(av_frame_alloc()) { RouteLibavLog(); }

H264Codec::~H264Codec() = default;

bool H264Codec::Initialize(int width, int height, int bitsPerPixel, int stride) {
  decoder_.reset();
  // Everything is cleared before validation, so a failed call leaves no decoder and DecodeFrame
  // refuses until a later call succeeds.
  width_ = height_ = bytesPerPixel_ = stride_ = held_ = 0;
  draining_ = false;
  if (!packet_ || !frame_) return false;
  // Drops whatever the shared frame still referenced from the previous decoder.
  av_frame_unref(frame_.get());
  if (width < 1 || width > kMaxDimension || height < 1 || height > kMaxDimension) return false;
  if (bitsPerPixel != 24 && bitsPerPixel != 32) return false;
  const int bytesPerPixel = bitsPerPixel / 8;
  // A row must hold width pixels: 640 pixels at 24 bits need a stride of at least 1,920 bytes. The
  // whole picture must also fit in an int; 8192 rows of 32,768 bytes is 268,435,456, which passes.
  if (stride < width * bytesPerPixel || static_cast<int64_t>(stride) * height > INT_MAX) return false;

  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
  if (!codec) return false;
  std::unique_ptr<AVCodecContext, CodecContextDeleter> decoder(avcodec_alloc_context3(codec));
  if (!decoder) return false;
  // One thread and low delay: every packet's picture comes out of the same call.
  decoder->thread_count = 1;
  decoder->flags |= AV_CODEC_FLAG_LOW_DELAY;
  if (avcodec_open2(decoder.get(), codec, nullptr) < 0) return false;

  // Geometry is stored only after the open succeeds, so a failure keeps the fields at zero.
  decoder_ = std::move(decoder);
  width_ = width;
  height_ = height;
  bytesPerPixel_ = bytesPerPixel;
  stride_ = stride;
  return true;
}

AVFrame* H264Codec::Decode(VENDOR vendor, unsigned char* data, unsigned int length, int /*width*/,
                           int /*height*/, unsigned char* picture, bool checkWatermark,
                           int* watermarkResult, bool deinterlace) {
  // Held and refused frames both come out as null here.
  return DecodeFrame(vendor, data, length, picture, checkWatermark, watermarkResult, deinterlace) == Outcome::kPicture
             ? frame_.get()
             : nullptr;
}

H264Codec::Outcome H264Codec::DecodeFrame(VENDOR vendor, const unsigned char* data, unsigned int length,
                                          unsigned char* picture, bool checkWatermark, int* watermarkResult,
                                          bool deinterlace) {
  if (!decoder_ || !data) return Outcome::kRefused;
  const unsigned char* video = data;
  unsigned int videoLength = length;
  switch (vendor) {
    case VENDOR_WATERMARKED:
      if (length < kWatermarkedPrefixBytes) return Outcome::kRefused;
      // The watermark is checked over all the bytes, prefix included, before decoding, so the
      // verdict is set even if the decoder then refuses the packet.
      if (checkWatermark && watermarkResult) *watermarkResult = WatermarkHolds({data, length}) ? 0 : 1;
      video += kWatermarkedPrefixBytes;
      videoLength -= kWatermarkedPrefixBytes;
      break;
    case VENDOR_PLAIN:
      break;
    default:
      return Outcome::kRefused;
  }
  // A payload holding nothing but the prefix never reaches the decoder.
  if (videoLength == 0 || !SendPacket(video, videoLength)) return Outcome::kRefused;
  return ReceivePicture(picture, deinterlace) ? Outcome::kPicture : Outcome::kHeld;
}

AVFrame* H264Codec::Drain(unsigned char* picture, bool deinterlace) {
  // With held_ at zero, nothing is sent, so the decoder keeps its references.
  if (!decoder_ || held_ <= 0) return nullptr;
  if (!draining_) {
    draining_ = true;
    // The null packet switches libavcodec into draining. It is sent once per drain; later calls
    // only receive.
    if (avcodec_send_packet(decoder_.get(), nullptr) < 0) {
      EndDrain();
      return nullptr;
    }
  }
  // A held picture that cannot be converted is passed over: the rest still come out in order.
  while (avcodec_receive_frame(decoder_.get(), frame_.get()) == 0) {
    // Every received frame lowers held_, including one that is passed over.
    --held_;
    if (picture && Convert(picture)) {
      if (deinterlace) BlendRowPairs(picture);
      return frame_.get();
    }
  }
  // Receive stopped returning frames (end of stream once drained), so the decoder is flushed to
  // take packets again.
  EndDrain();
  return nullptr;
}

// After a drain libavcodec takes no packet until it is flushed; the parameter sets it has seen stay.
void H264Codec::EndDrain() {
  avcodec_flush_buffers(decoder_.get());
  draining_ = false;
  // Pictures dropped by the flush no longer count as held.
  held_ = 0;
}

// Copies the bytes into a reused, padded packet buffer: libavcodec reads a little past the end of
// what it is given, and the caller's bytes have no padding.
bool H264Codec::FillPacket(const unsigned char* bytes, unsigned int length) {
  // Caps the length at half of INT_MAX less the padding, so both size + size / 2 and size plus
  // padding stay within int.
  if (length > static_cast<unsigned int>(INT_MAX - AV_INPUT_BUFFER_PADDING_SIZE) / 2) return false;
  const int size = static_cast<int>(length);
  AVPacket* packet = packet_.get();
  // The buffer is reused only when no other reference shares it and it has room for the bytes plus
  // the zero padding.
  const bool reusable = packet->buf && av_buffer_is_writable(packet->buf) &&
                        packet->buf->size >= static_cast<size_t>(size + AV_INPUT_BUFFER_PADDING_SIZE);
  if (!reusable) {
    av_packet_unref(packet);
    // Grows by half again, so slightly larger later frames fit; a 400,000-byte frame gets a
    // 600,000-byte buffer.
    if (av_new_packet(packet, std::max(kInitialPacketBytes, size + size / 2)) < 0) return false;
  }
  std::memcpy(packet->buf->data, bytes, length);
  std::memset(packet->buf->data + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
  // data and size are reset because the reused buffer may be larger than this frame and may hold
  // an older one.
  packet->data = packet->buf->data;
  packet->size = size;
  return true;
}

bool H264Codec::SendPacket(const unsigned char* bytes, unsigned int length) {
  if (draining_) EndDrain();  // a drain left unfinished: what it still held is not wanted
  if (!FillPacket(bytes, length)) return false;
  AVCodecContext* decoder = decoder_.get();
  int result = avcodec_send_packet(decoder, packet_.get());
  // EAGAIN means decoded output must be received before the decoder takes more input.
  if (result == AVERROR(EAGAIN)) {
    // A packet holding several pictures left some behind; they are not wanted.
    while (avcodec_receive_frame(decoder, frame_.get()) == 0) {
      --held_;
    }
    // If this second send fails, false is returned and held_ is left unchanged.
    result = avcodec_send_packet(decoder, packet_.get());
  }
  if (result < 0) return false;
  ++held_;
  return true;
}

AVFrame* H264Codec::ReceivePicture(unsigned char* picture, bool deinterlace) {
  // Takes one frame only; any others wait for the next EAGAIN path in SendPacket or for Drain.
  if (avcodec_receive_frame(decoder_.get(), frame_.get()) != 0) return nullptr;
  --held_;
  if (!picture || !Convert(picture)) return nullptr;
  if (deinterlace) BlendRowPairs(picture);
  return frame_.get();
}

bool H264Codec::Convert(unsigned char* picture) {
  const AVFrame* frame = frame_.get();
  // 3 bytes per pixel selects BGR24; anything else, which Initialize limits to 4, selects BGRA.
  const AVPixelFormat target = bytesPerPixel_ == 3 ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_BGRA;
  // sws_getCachedContext reuses the context when source size, format and target are unchanged,
  // otherwise it frees it and builds a new one. release() hands ownership to it.
  scaler_.reset(sws_getCachedContext(scaler_.release(), frame->width, frame->height,
                                     static_cast<AVPixelFormat>(frame->format), width_, height_, target,
                                     kScaleFlags, nullptr, nullptr, nullptr));
  if (!scaler_) return false;
  uint8_t* planes[4] = {picture, nullptr, nullptr, nullptr};
  const int strides[4] = {stride_, 0, 0, 0};
  // Converts the full source height; the scaler writes height_ rows of stride_ bytes into the
  // single packed plane.
  return sws_scale(scaler_.get(), frame->data, frame->linesize, 0, frame->height, planes, strides) > 0;
}

void H264Codec::BlendRowPairs(unsigned char* picture) const {
  const auto rowBytes = static_cast<size_t>(width_) * static_cast<size_t>(bytesPerPixel_);
  // With an odd height the last row stays unblended; height 5 blends rows 0-1 and 2-3 and leaves
  // row 4 as it is.
  for (int y = 0; y + 1 < height_; y += 2) {
    unsigned char* upper = picture + static_cast<ptrdiff_t>(y) * stride_;
    BlendRowPair(upper, upper + stride_, rowBytes);
  }
}

int H264Codec::DecodeAudio(unsigned char* input, unsigned int length, unsigned char* output) {
  if (!input || !output) return 0;
  constexpr unsigned int kBlockOutputBytes = codec::ImaAdpcm::kBlockSamples * sizeof(int16_t);
  const unsigned int blocks =
      std::min(length / codec::ImaAdpcm::kBlockBytes, kMaxAudioOutputBytes / kBlockOutputBytes);
  std::array<int16_t, codec::ImaAdpcm::kBlockSamples> samples;
  for (unsigned int k = 0; k < blocks; ++k) {
    const std::span<const uint8_t, codec::ImaAdpcm::kBlockBytes> block(input + k * codec::ImaAdpcm::kBlockBytes,
                                                                codec::ImaAdpcm::kBlockBytes);
    // Each block is decoded on its own, and its samples are copied in native byte order.
    codec::ImaAdpcm::DecodeBlock(block, samples);
    std::memcpy(output + k * kBlockOutputBytes, samples.data(), kBlockOutputBytes);
  }
  return static_cast<int>(blocks * kBlockOutputBytes);
}

int H264Codec::Stuffing(char* output, char* input, int /*keyFrame*/, int inputLength) {
  // keyFrame plays no part; accepted bytes are copied unchanged.
  if (!output || !input || inputLength < 1 || inputLength > kMaxStuffingBytes) return 0;
  std::memcpy(output, input, static_cast<size_t>(inputLength));
  return inputLength;
}

}  // namespace orvanto::media
