// Cross-check of the IMA ADPCM block decoder against libavcodec's "adpcm_ima_wav" decoder.

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codec/CodecSignals.h"
#include "codec/ImaAdpcm.h"

namespace orvanto::codec {

namespace {

struct ContextFree {
  void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct PacketFree {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFree {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

// Decodes each 16-byte block as one packet; empty on any libavcodec failure.
std::vector<int16_t> DecodeWithLibavcodec(const std::vector<uint8_t>& blocks) {
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_ADPCM_IMA_WAV);
  if (codec == nullptr) return {};
  std::unique_ptr<AVCodecContext, ContextFree> context(avcodec_alloc_context3(codec));
  context->sample_rate = 8000;
  av_channel_layout_default(&context->ch_layout, 1);
  context->block_align = ImaAdpcm::kBlockBytes;
  context->bits_per_coded_sample = 4;
  if (avcodec_open2(context.get(), codec, nullptr) < 0) return {};

  std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
  std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
  std::vector<int16_t> samples;
  for (size_t offset = 0; offset < blocks.size(); offset += ImaAdpcm::kBlockBytes) {
    if (av_new_packet(packet.get(), ImaAdpcm::kBlockBytes) < 0) return {};
    std::memcpy(packet->data, blocks.data() + offset, ImaAdpcm::kBlockBytes);
    const int sent = avcodec_send_packet(context.get(), packet.get());
    av_packet_unref(packet.get());
    if (sent < 0) return {};
    while (avcodec_receive_frame(context.get(), frame.get()) == 0) {
      if (frame->format != AV_SAMPLE_FMT_S16 && frame->format != AV_SAMPLE_FMT_S16P) return {};
      const auto* data = reinterpret_cast<const int16_t*>(frame->data[0]);
      samples.insert(samples.end(), data, data + frame->nb_samples);
      av_frame_unref(frame.get());
    }
  }
  return samples;
}

std::vector<uint8_t> EncodeBlocks(const std::vector<int16_t>& signal) {
  ImaAdpcm::Encoder encoder;
  const size_t count = signal.size() / ImaAdpcm::kBlockSamples;
  std::vector<uint8_t> blocks(count * ImaAdpcm::kBlockBytes);
  for (size_t k = 0; k < count; ++k)
    encoder.EncodeBlock(
        std::span<const int16_t, ImaAdpcm::kBlockSamples>(signal.data() + k * ImaAdpcm::kBlockSamples,
                                                          ImaAdpcm::kBlockSamples),
        std::span<uint8_t, ImaAdpcm::kBlockBytes>(blocks.data() + k * ImaAdpcm::kBlockBytes,
                                                  ImaAdpcm::kBlockBytes));
  return blocks;
}

std::vector<int16_t> DecodeOurs(const std::vector<uint8_t>& blocks) {
  std::vector<int16_t> samples(blocks.size() / ImaAdpcm::kBlockBytes * ImaAdpcm::kBlockSamples);
  for (size_t k = 0; k < blocks.size() / ImaAdpcm::kBlockBytes; ++k)
    ImaAdpcm::DecodeBlock(
        std::span<const uint8_t, ImaAdpcm::kBlockBytes>(blocks.data() + k * ImaAdpcm::kBlockBytes,
                                                        ImaAdpcm::kBlockBytes),
        std::span<int16_t, ImaAdpcm::kBlockSamples>(samples.data() + k * ImaAdpcm::kBlockSamples,
                                                    ImaAdpcm::kBlockSamples));
  return samples;
}

// libavcodec computes each difference as ((2 * code + 1) * step) >> 3, where the reference arithmetic
// adds step >> 3, step, step >> 1 and step >> 2 one by one, so that it may come out lower by up to 3
// (one per truncated term). The step index follows the codes alone and stays the same in both, and
// clamping never widens a gap, so sample k of a block (the header sample being k = 0) may differ by at
// most 3 * k. A wrong nibble order, sign, step table or index table breaks this bound at once.
::testing::AssertionResult WithinRoundingOfLibavcodec(const std::vector<int16_t>& ours,
                                                     const std::vector<int16_t>& reference) {
  if (ours.size() != reference.size())
    return ::testing::AssertionFailure() << ours.size() << " samples against " << reference.size();
  int differing = 0;
  for (size_t i = 0; i < ours.size(); ++i) {
    const int k = static_cast<int>(i % ImaAdpcm::kBlockSamples);
    const int gap = std::abs(ours[i] - reference[i]);
    if (gap > 3 * k)
      return ::testing::AssertionFailure() << "sample " << i << ": " << ours[i] << " against " << reference[i];
    differing += gap != 0;
  }
  return ::testing::AssertionSuccess() << differing << " of " << ours.size() << " samples differ by rounding";
}

TEST(ImaAdpcmReference, DecodeBlockMatchesLibavcodecUpToItsRounding) {
  const int samples = ImaAdpcm::kBlockSamples * 400;
  const std::vector<std::pair<const char*, std::vector<int16_t>>> signals = {
      {"tone", codec_test::Tone(samples, 440, 8000, 12000)},
      {"full-scale tone", codec_test::Tone(samples, 3000, 8000, 32767)},
      {"noise", codec_test::Noise(samples, 30000, 9)},
  };
  for (const auto& [name, signal] : signals) {
    const std::vector<uint8_t> blocks = EncodeBlocks(signal);
    const std::vector<int16_t> reference = DecodeWithLibavcodec(blocks);
    ASSERT_EQ(reference.size(), static_cast<size_t>(samples)) << name;
    EXPECT_TRUE(WithinRoundingOfLibavcodec(DecodeOurs(blocks), reference)) << name;
  }
}

// Where every step is a multiple of 8 no term is truncated and the two arithmetics agree exactly:
// step index 1 (step 8) with codes that keep it there (code 0 lowers the index, which the clamp at 0 and
// a following code 4 bring back).
TEST(ImaAdpcmReference, DecodeBlockMatchesLibavcodecExactlyWithoutTruncation) {
  std::vector<uint8_t> block(ImaAdpcm::kBlockBytes, 0);
  block[2] = 1;
  const std::vector<int16_t> reference = DecodeWithLibavcodec(block);
  ASSERT_EQ(reference.size(), static_cast<size_t>(ImaAdpcm::kBlockSamples));
  EXPECT_EQ(DecodeOurs(block), reference);
}

// Arbitrary code nibbles (step indexes kept valid: libavcodec refuses others).
TEST(ImaAdpcmReference, DecodeBlockMatchesLibavcodecOnArbitraryCodes) {
  const std::vector<int16_t> noise = codec_test::Noise(ImaAdpcm::kBlockBytes * 300, 255, 13);
  std::vector<uint8_t> blocks(noise.begin(), noise.end());
  for (size_t offset = 0; offset < blocks.size(); offset += ImaAdpcm::kBlockBytes) {
    blocks[offset + 2] %= ImaAdpcm::kMaxStepIndex + 1;
    blocks[offset + 3] = 0;
  }
  const std::vector<int16_t> reference = DecodeWithLibavcodec(blocks);
  ASSERT_EQ(reference.size(), blocks.size() / ImaAdpcm::kBlockBytes * ImaAdpcm::kBlockSamples);
  EXPECT_TRUE(WithinRoundingOfLibavcodec(DecodeOurs(blocks), reference));
}

}  // namespace

}  // namespace orvanto::codec
