// G726Decoder's decoding speed against two other G.726-24 decoders on the same 48-byte blocks: spandsp's
// (reference arithmetic) and FFmpeg's adpcm_g726le (libavcodec). Each decodes one block per call, as
// the frame path does. The ratios are what matter: "ratio" is our time over the other's.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include "codec/G726Decoder.h"
#include "codec/G726Encoder.h"

// Last: spandsp's header redefines some <cmath> names as macros.
#include <spandsp/telephony.h>
#include <spandsp/g726.h>

using namespace orvanto;

namespace {

constexpr int kRate = 16000;
constexpr int kSeconds = 10;
// 16000 × 10 = 160000 samples divides evenly by the 128 samples of a block, so no partial block is
// left over.
constexpr int kBlocks = kRate * kSeconds / orvanto::codec::G726Encoder::kBlockSamples;  // 1250

// Ten seconds of two tones and a little deterministic noise, encoded by our encoder.
const std::vector<uint8_t>& Blocks() {
  // Built once, on the first call, and shared by all three decoders, so each one decodes exactly
  // the same 1250 blocks.
  static const std::vector<uint8_t> bytes = [] {
    std::vector<int16_t> samples(size_t{kBlocks} * orvanto::codec::G726Encoder::kBlockSamples);
    uint32_t noise = 1;
    for (size_t n = 0; n < samples.size(); ++n) {
      // A linear congruential step that wraps modulo 2^32 through unsigned overflow; starting from
      // 1, it gives the same noise on every run.
      noise = noise * 1664525u + 1013904223u;
      const double t = double(n) / kRate;
      // noise >> 20 keeps the top 12 bits (0 to 4095). Less 2048, and halved, that is about −1024
      // to 1023. The peak, 6000 + 3000 + 1024 = 10024, stays well inside int16_t, so the cast
      // never wraps.
      samples[n] = static_cast<int16_t>(6000 * std::sin(2 * M_PI * 440 * t) + 3000 * std::sin(2 * M_PI * 1230 * t) +
                                        double(int32_t(noise >> 20) - 2048) / 2);
    }
    // One encoder for all the blocks, in order, so each block is coded from the state the previous
    // one left.
    orvanto::codec::G726Encoder encoder;
    std::vector<uint8_t> out(size_t{kBlocks} * orvanto::codec::G726Encoder::kBlockBytes);
    for (int k = 0; k < kBlocks; ++k) {
      // Block k takes samples k × 128 onward and writes 48 bytes: 128 samples at 3 bits each is
      // 384 bits, which is 48 bytes.
      encoder.EncodeBlock(std::span<const int16_t, 128>(samples.data() + size_t(k) * 128, 128),
                          std::span<uint8_t, 48>(out.data() + size_t(k) * 48, 48));
    }
    return out;
  }();
  return bytes;
}

class OurDecoder {
 public:
  void DecodeAll() {
    const std::vector<uint8_t>& bytes = Blocks();
    for (int k = 0; k < kBlocks; ++k) {
      // out_ is overwritten by each block. coder_ is a member, so its state carries on from block
      // to block and from one DecodeAll call to the next.
      benchmark::DoNotOptimize(coder_.DecodeBuffer(bytes.data() + size_t(k) * 48, 48, out_, 128));
    }
    // Makes the writes to out_ count as observed, so the decoding loop cannot be dropped.
    benchmark::ClobberMemory();
  }

 private:
  orvanto::codec::G726Decoder coder_;
  int16_t out_[128];
};

class SpandspDecoder {
 public:
  // 24000 bit/s selects the 3-bit codes of G.726-24, and linear encoding gives 16-bit samples.
  SpandspDecoder() : state_(g726_init(nullptr, 24000, G726_ENCODING_LINEAR, G726_PACKING_RIGHT)) {}
  ~SpandspDecoder() { g726_free(state_); }
  SpandspDecoder(const SpandspDecoder&) = delete;
  SpandspDecoder& operator=(const SpandspDecoder&) = delete;

  void DecodeAll() {
    const std::vector<uint8_t>& bytes = Blocks();
    for (int k = 0; k < kBlocks; ++k) {
      benchmark::DoNotOptimize(g726_decode(state_, out_, bytes.data() + size_t(k) * 48, 48));
    }
    benchmark::ClobberMemory();
  }

 private:
  g726_state_t* state_;
  int16_t out_[136];
};

// libavcodec's little-endian G.726 (codes from the least significant bits, as ours), one packet per block.
class FfmpegDecoder {
 public:
  FfmpegDecoder() {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_ADPCM_G726LE);
    decoder_ = avcodec_alloc_context3(codec);
    // 3 bits per code selects G.726-24. The rate and the mono layout have to be set before
    // avcodec_open2 reads them.
    decoder_->bits_per_coded_sample = 3;
    decoder_->sample_rate = kRate;
    av_channel_layout_default(&decoder_->ch_layout, 1);
    // False when the decoder is absent or will not open; both benchmarks that use it then skip.
    ok_ = codec && avcodec_open2(decoder_, codec, nullptr) == 0;
    frame_ = av_frame_alloc();
    const std::vector<uint8_t>& bytes = Blocks();
    // All 1250 packets are made here, before any timing, so the timed loop only sends and
    // receives.
    packets_.resize(kBlocks);
    for (int k = 0; k < kBlocks; ++k) {
      packets_[size_t(k)] = av_packet_alloc();
      av_new_packet(packets_[size_t(k)], 48);
      std::copy_n(bytes.data() + size_t(k) * 48, 48, packets_[size_t(k)]->data);
    }
  }
  ~FfmpegDecoder() {
    for (AVPacket* p : packets_) av_packet_free(&p);
    av_frame_free(&frame_);
    avcodec_free_context(&decoder_);
  }
  FfmpegDecoder(const FfmpegDecoder&) = delete;
  FfmpegDecoder& operator=(const FfmpegDecoder&) = delete;

  bool Ok() const { return ok_; }
  // True when every block gave its 128 samples.
  bool DecodeAll() {
    bool whole = true;
    for (AVPacket* p : packets_) {
      // One 48-byte packet is expected to give one frame of 128 samples. Because &= does not stop
      // the loop, every block is still decoded after a failure.
      whole &= avcodec_send_packet(decoder_, p) == 0 && avcodec_receive_frame(decoder_, frame_) == 0 &&
               frame_->nb_samples == 128;
    }
    return whole;
  }

 private:
  AVCodecContext* decoder_ = nullptr;
  AVFrame* frame_ = nullptr;
  std::vector<AVPacket*> packets_;
  bool ok_ = false;
};

void SetCounters(benchmark::State& state) {
  // kIsRate divides by the elapsed time: each iteration counts 1250 × 128 = 160000 samples.
  state.counters["samples/s"] = benchmark::Counter(
      double(state.iterations()) * kBlocks * orvanto::codec::G726Encoder::kBlockSamples, benchmark::Counter::kIsRate);
}

void BM_OurG726Decoder(benchmark::State& state) {
  OurDecoder ours;
  for (auto _ : state) ours.DecodeAll();
  SetCounters(state);
}
BENCHMARK(BM_OurG726Decoder)->Unit(benchmark::kMillisecond);

void BM_SpandspG726(benchmark::State& state) {
  SpandspDecoder spandsp;
  for (auto _ : state) spandsp.DecodeAll();
  SetCounters(state);
}
BENCHMARK(BM_SpandspG726)->Unit(benchmark::kMillisecond);

void BM_FfmpegG726le(benchmark::State& state) {
  FfmpegDecoder ffmpeg;
  if (!ffmpeg.Ok()) {
    state.SkipWithError("libavcodec has no adpcm_g726le decoder");
    return;
  }
  for (auto _ : state) {
    if (!ffmpeg.DecodeAll()) {
      state.SkipWithError("adpcm_g726le did not give 128 samples per block");
      return;
    }
  }
  SetCounters(state);
}
BENCHMARK(BM_FfmpegG726le)->Unit(benchmark::kMillisecond);

// Only this thread's CPU time, so other processes on the machine do not add to the figures.
double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// All three in turn within each iteration, timed by this thread's CPU time, so that a busy machine slows
// them alike.
void BM_Ratios(benchmark::State& state) {
  OurDecoder ours;
  SpandspDecoder spandsp;
  FfmpegDecoder ffmpeg;
  if (!ffmpeg.Ok()) {
    state.SkipWithError("libavcodec has no adpcm_g726le decoder");
    return;
  }
  // Each decoder's time is summed over all iterations, and per-sample times and ratios come from
  // those totals.
  double ourSeconds = 0, spandspSeconds = 0, ffmpegSeconds = 0;
  for (auto _ : state) {
    const double t0 = ThreadCpuSeconds();
    ours.DecodeAll();
    const double t1 = ThreadCpuSeconds();
    spandsp.DecodeAll();
    const double t2 = ThreadCpuSeconds();
    benchmark::DoNotOptimize(ffmpeg.DecodeAll());
    const double t3 = ThreadCpuSeconds();
    ourSeconds += t1 - t0;
    spandspSeconds += t2 - t1;
    ffmpegSeconds += t3 - t2;
  }
  const double samples = double(state.iterations()) * kBlocks * orvanto::codec::G726Encoder::kBlockSamples;
  state.counters["ours_ns/sample"] = ourSeconds * 1e9 / samples;
  state.counters["spandsp_ns/sample"] = spandspSeconds * 1e9 / samples;
  state.counters["ffmpeg_ns/sample"] = ffmpegSeconds * 1e9 / samples;
  // A ratio below 1 means ours is faster: 2 ms against spandsp's 4 ms gives 0.5. The check keeps a
  // zero time from dividing.
  state.counters["ratio_spandsp"] = spandspSeconds > 0 ? ourSeconds / spandspSeconds : 0;
  state.counters["ratio_ffmpeg"] = ffmpegSeconds > 0 ? ourSeconds / ffmpegSeconds : 0;
}
BENCHMARK(BM_Ratios)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
