// H264Codec's decode and conversion into a pane buffer against plain libavcodec decoding of the same
// 704x480 libx264 baseline stream (30-picture GOPs, 2 Mbit/s). The ratio of the two is what matters: the
// conversion (and the watermark check) should add little to the decoding itself.

#include <benchmark/benchmark.h>

#include <zlib.h>

#include <cstring>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "codec/H264Codec.h"
#include "codec/H264TestStreams.h"

namespace {

constexpr int kWidth = 704;
constexpr int kHeight = 480;
constexpr int kFrames = 90;
constexpr int kGop = 30;

struct Material {
  test::TempDir dir;
  // Moving pattern with sensor-like noise at a recorder's bit rate, so that decoding costs what it does
  // on real recordings rather than next to nothing.
  std::vector<uint8_t> stream = media_test::EncodeTestStream(dir, kWidth, kHeight, kFrames, kGop,
                                                             ",noise=alls=12:allf=t", "-b:v 2M");
  std::vector<std::span<const uint8_t>> pictures = media_test::SplitPictures(stream);
};

const Material& Stream() {
  static const Material material;
  return material;
}

// Each picture with the watermarked family's 8-byte prefix.
std::vector<std::vector<uint8_t>> WatermarkedPictures() {
  std::vector<std::vector<uint8_t>> payloads;
  for (const auto picture : Stream().pictures) {
    std::vector<uint8_t> payload(8 + picture.size(), 0);
    std::memcpy(payload.data() + 8, picture.data(), picture.size());
    const auto crc = static_cast<uint32_t>(crc32(0L, picture.data(), static_cast<uInt>(picture.size())));
    std::memcpy(payload.data() + 4, &crc, sizeof crc);
    payloads.push_back(std::move(payload));
  }
  return payloads;
}

void SetCounters(benchmark::State& state) {
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kFrames, benchmark::Counter::kIsRate);
}

// The baseline: libavcodec alone, one thread, packets already padded, no conversion.
void BM_PlainLibavcodecDecode(benchmark::State& state) {
  if (Stream().pictures.size() != kFrames) {
    state.SkipWithError("ffmpeg with libx264 is needed to make the stream");
    return;
  }
  std::vector<AVPacket*> packets;
  for (const auto picture : Stream().pictures) {
    AVPacket* packet = av_packet_alloc();
    av_new_packet(packet, static_cast<int>(picture.size()));
    std::memcpy(packet->data, picture.data(), picture.size());
    packets.push_back(packet);
  }
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
  AVCodecContext* decoder = avcodec_alloc_context3(codec);
  decoder->thread_count = 1;
  decoder->flags |= AV_CODEC_FLAG_LOW_DELAY;
  avcodec_open2(decoder, codec, nullptr);
  AVFrame* frame = av_frame_alloc();
  for (auto _ : state) {
    for (AVPacket* packet : packets) {
      avcodec_send_packet(decoder, packet);
      benchmark::DoNotOptimize(avcodec_receive_frame(decoder, frame));
    }
  }
  SetCounters(state);
  av_frame_free(&frame);
  avcodec_free_context(&decoder);
  for (AVPacket* packet : packets) av_packet_free(&packet);
}
BENCHMARK(BM_PlainLibavcodecDecode)->Unit(benchmark::kMillisecond);

// H264Codec::Decode into a pane buffer; arguments: bits per pixel, watermarked family (1) or plain (0).
void BM_H264CodecDecodeAndConvert(benchmark::State& state) {
  if (Stream().pictures.size() != kFrames) {
    state.SkipWithError("ffmpeg with libx264 is needed to make the stream");
    return;
  }
  const int bits = static_cast<int>(state.range(0));
  const bool watermarked = state.range(1) != 0;
  std::vector<std::vector<uint8_t>> payloads = WatermarkedPictures();
  if (!watermarked) {
    for (auto& payload : payloads) payload.erase(payload.begin(), payload.begin() + 8);
  }
  const H264Codec::VENDOR vendor = watermarked ? H264Codec::VENDOR_WATERMARKED : H264Codec::VENDOR_PLAIN;
  const int stride = kWidth * bits / 8;
  std::vector<unsigned char> pane(static_cast<size_t>(stride) * kHeight);
  H264Codec codec;
  codec.initialize(kWidth, kHeight, bits, stride);
  int forged = 0;
  for (auto _ : state) {
    for (auto& payload : payloads) {
      benchmark::DoNotOptimize(codec.Decode(vendor, payload.data(), static_cast<unsigned int>(payload.size()), kWidth,
                                            kHeight, pane.data(), watermarked, &forged, false));
    }
  }
  SetCounters(state);
}
BENCHMARK(BM_H264CodecDecodeAndConvert)
    ->ArgNames({"bits", "watermarked"})
    ->Args({24, 0})
    ->Args({24, 1})
    ->Args({32, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
