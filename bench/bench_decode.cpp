// H264Codec's decode and conversion into a pane buffer against plain libavcodec decoding of the same
// 704x480 libx264 baseline stream (30-picture GOPs, 2 Mbit/s). The ratio of the two is what matters: the
// conversion (and the watermark check) should add little to the decoding itself.

#include <benchmark/benchmark.h>

#include <zlib.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "media/H264Codec.h"
#include "support/H264TestStreams.h"

using namespace orvanto;

namespace {

constexpr int kWidth = 704;
constexpr int kHeight = 480;
constexpr int kFrames = 90;
constexpr int kGop = 30;

struct Material {
  test::TempDir dir;
  // Moving pattern with sensor-like noise at a recorder's bit rate, so that decoding costs what it does
  // on real recordings rather than next to nothing.
  std::vector<uint8_t> stream = test::EncodeTestStream(dir, kWidth, kHeight, kFrames, kGop,
                                                             ",noise=alls=12:allf=t", "-b:v 2M");
  std::vector<std::span<const uint8_t>> pictures = test::SplitPictures(stream);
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

bool HaveStream(benchmark::State& state) {
  if (Stream().pictures.size() == kFrames) return true;
  state.SkipWithError("ffmpeg with libx264 is needed to make the stream");
  return false;
}

// The baseline: libavcodec alone, one thread, packets already padded, no conversion.
class PlainDecoder {
 public:
  PlainDecoder() {
    for (const auto picture : Stream().pictures) {
      AVPacket* packet = av_packet_alloc();
      av_new_packet(packet, static_cast<int>(picture.size()));
      std::memcpy(packet->data, picture.data(), picture.size());
      packets_.push_back(packet);
    }
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    decoder_ = avcodec_alloc_context3(codec);
    decoder_->thread_count = 1;
    decoder_->flags |= AV_CODEC_FLAG_LOW_DELAY;
    avcodec_open2(decoder_, codec, nullptr);
    frame_ = av_frame_alloc();
  }
  ~PlainDecoder() {
    av_frame_free(&frame_);
    avcodec_free_context(&decoder_);
    for (AVPacket* packet : packets_) av_packet_free(&packet);
  }
  PlainDecoder(const PlainDecoder&) = delete;
  PlainDecoder& operator=(const PlainDecoder&) = delete;

  void DecodeStream() {
    for (AVPacket* packet : packets_) {
      avcodec_send_packet(decoder_, packet);
      benchmark::DoNotOptimize(avcodec_receive_frame(decoder_, frame_));
    }
  }

 private:
  std::vector<AVPacket*> packets_;
  AVCodecContext* decoder_ = nullptr;
  AVFrame* frame_ = nullptr;
};

// H264Codec::Decode of every picture into a pane buffer.
class PaneDecoder {
 public:
  PaneDecoder(int bits, bool watermarked)
      : payloads_(WatermarkedPictures()),
        vendor_(watermarked ? orvanto::media::H264Codec::VENDOR_WATERMARKED : orvanto::media::H264Codec::VENDOR_PLAIN),
        watermarked_(watermarked),
        pane_(static_cast<size_t>(kWidth) * bits / 8 * kHeight) {
    if (!watermarked) {
      for (auto& payload : payloads_) payload.erase(payload.begin(), payload.begin() + 8);
    }
    codec_.Initialize(kWidth, kHeight, bits, kWidth * bits / 8);
  }

  void DecodeStream() {
    int forged = 0;
    for (auto& payload : payloads_) {
      benchmark::DoNotOptimize(codec_.Decode(vendor_, payload.data(), static_cast<unsigned int>(payload.size()),
                                             kWidth, kHeight, pane_.data(), watermarked_, &forged, false));
    }
  }

 private:
  std::vector<std::vector<uint8_t>> payloads_;
  orvanto::media::H264Codec::VENDOR vendor_;
  bool watermarked_;
  std::vector<unsigned char> pane_;
  orvanto::media::H264Codec codec_;
};

void BM_PlainLibavcodecDecode(benchmark::State& state) {
  if (!HaveStream(state)) return;
  PlainDecoder plain;
  for (auto _ : state) plain.DecodeStream();
  SetCounters(state);
}
BENCHMARK(BM_PlainLibavcodecDecode)->Unit(benchmark::kMillisecond);

// Arguments: bits per pixel, watermarked family (1) or plain (0).
void BM_H264CodecDecodeAndConvert(benchmark::State& state) {
  if (!HaveStream(state)) return;
  PaneDecoder ours(static_cast<int>(state.range(0)), state.range(1) != 0);
  for (auto _ : state) ours.DecodeStream();
  SetCounters(state);
}
BENCHMARK(BM_H264CodecDecodeAndConvert)
    ->ArgNames({"bits", "watermarked"})
    ->Args({24, 0})
    ->Args({24, 1})
    ->Args({32, 1})
    ->Unit(benchmark::kMillisecond);

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Both decoders in turn within each iteration, timed by this thread's CPU time, so that a busy
// machine slows both alike: "ratio" is H264Codec's time over libavcodec's.
void BM_RatioToPlainDecode(benchmark::State& state) {
  if (!HaveStream(state)) return;
  PlainDecoder plain;
  PaneDecoder ours(static_cast<int>(state.range(0)), true);
  double plainSeconds = 0;
  double ourSeconds = 0;
  for (auto _ : state) {
    const double start = ThreadCpuSeconds();
    plain.DecodeStream();
    const double middle = ThreadCpuSeconds();
    ours.DecodeStream();
    plainSeconds += middle - start;
    ourSeconds += ThreadCpuSeconds() - middle;
  }
  const double frames = static_cast<double>(state.iterations()) * kFrames;
  state.counters["plain_ms/frame"] = plainSeconds * 1e3 / frames;
  state.counters["ours_ms/frame"] = ourSeconds * 1e3 / frames;
  state.counters["ratio"] = plainSeconds > 0 ? ourSeconds / plainSeconds : 0;
}
BENCHMARK(BM_RatioToPlainDecode)->ArgName("bits")->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
