/*
 * Writes a file's sound stream in one of two ways chosen by Create. For MKV, PcmTrack copies each
 * frame's 16-bit mono samples into one packet. For MP4, AacTrack turns the samples into floats,
 * gathers them into frames of the encoder's size and passes the encoder's packets to the muxer.
 * Both tracks place each write with a SoundClock, which counts samples from a base time and
 * rebases when a frame's start lies more than kSlackUs from where the count has reached. Flush
 * must follow the last Write so that AAC's partly filled frame and buffered packets are written.
 */
#include "evidence/SoundTrack.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "evidence/LibavHandles.h"

namespace orvanto::evidence {

// The time is counted from the base rather than summed per frame, so rounding never builds up: at
// 8000 samples/s, 4000 samples after base B give B + 500000.
int64_t SoundClock::NextUs() const { return baseUs_ + samplesSinceBase_ * 1000000 / rate_; }

int64_t SoundClock::Place(int64_t startUs, size_t samples) {
  // The first write sets the base; after that, a start more than kSlackUs (0.1 s) from where the
  // count has reached rebases the clock on that start and resets the count.
  if (!started_ || std::abs(startUs - NextUs()) > SoundTrack::kSlackUs) {
    started_ = true;
    baseUs_ = startUs;
    samplesSinceBase_ = 0;
  }
  // The start is read after any rebase and before these samples are counted, so it is where they
  // begin.
  const int64_t start = NextUs();
  samplesSinceBase_ += static_cast<int64_t>(samples);
  return start;
}

namespace {

// Every sample as decoded, one packet per frame at the place the clock gives.
class PcmTrack final : public SoundTrack {
 public:
  PcmTrack(AVFormatContext& file, AVStream& stream, int rate)
      : file_(file), stream_(stream), rate_(rate), clock_(rate), packet_(av_packet_alloc()) {}

  bool Write(std::span<const int16_t> samples, int64_t startUs) override {
    // An empty frame neither writes a packet nor moves the clock.
    if (samples.empty()) return true;
    const int64_t start = clock_.Place(startUs, samples.size());
    const size_t bytes = samples.size_bytes();
    // The write fails when the frame is too large for a packet's int size or the packet cannot be
    // allocated.
    if (!packet_ || bytes > INT32_MAX || av_new_packet(packet_.get(), static_cast<int>(bytes)) < 0) return false;
    std::memcpy(packet_->data, samples.data(), bytes);
    // The muxer wants the packets in order: a clock that starts again earlier overlaps the sound before.
    const int64_t pts = std::max(ToStreamTime(start, stream_), lastPts_);
    packet_->pts = packet_->dts = pts;
    // The duration is the samples' span in microseconds, rescaled: 320 samples at 16000/s last
    // 20000 us, which is 320 ticks of the stream's 1/rate time base.
    packet_->duration = ToStreamTime(static_cast<int64_t>(samples.size()) * 1000000 / rate_, stream_);
    packet_->stream_index = stream_.index;
    lastPts_ = pts;
    return av_interleaved_write_frame(&file_, packet_.get()) == 0;
  }

  // Each Write sends its packet at once, so nothing is held back.
  bool Flush() override { return true; }

 private:
  AVFormatContext& file_;
  AVStream& stream_;
  const int rate_;
  SoundClock clock_;
  PacketPtr packet_;
  int64_t lastPts_ = 0;
};

// libavcodec's AAC encoder, fed whole frames of its size.
class AacTrack final : public SoundTrack {
 public:
  AacTrack(AVFormatContext& file, AVStream& stream, CodecContextPtr encoder)
      : file_(file),
        stream_(stream),
        encoder_(std::move(encoder)),
        rate_(encoder_->sample_rate),
        clock_(rate_),
        frame_(av_frame_alloc()),
        packet_(av_packet_alloc()) {}

  // Sizes the reusable frame to the encoder's frame size, float format and mono layout, then
  // allocates its buffer; CreateAac calls this before any Write.
  bool Prepare() {
    if (!frame_ || !packet_) return false;
    frame_->nb_samples = encoder_->frame_size;
    frame_->format = encoder_->sample_fmt;
    frame_->sample_rate = rate_;
    return av_channel_layout_copy(&frame_->ch_layout, &encoder_->ch_layout) == 0 && av_frame_get_buffer(frame_.get(), 0) == 0;
  }

  bool Write(std::span<const int16_t> samples, int64_t startUs) override {
    if (samples.empty()) return true;
    const bool started = framePts_ >= 0;
    // This is taken before Place, which moves the clock, so it marks where the sound already
    // written ends.
    const int64_t next = clock_.NextUs();
    const int64_t start = clock_.Place(startUs, samples.size());
    if (started && start < next) {
      // AAC frames cannot overlap: what lies before the sound already written is left out.
      const auto overlap = static_cast<size_t>((next - start) * rate_ / 1000000);
      samples = samples.subspan(std::min(overlap, samples.size()));
    } else if (started && start > next && !Restart(start)) {
      return false;
    }
    // Set once, at the first sound, in samples (the encoder's time base is 1/rate); after that,
    // frames follow on from each other or from Restart.
    if (framePts_ < 0) framePts_ = start * rate_ / 1000000;
    for (const int16_t sample : samples) {
      // Each new frame is made writable first, since the encoder may still hold the buffer of the
      // one before.
      if (fill_ == 0 && av_frame_make_writable(frame_.get()) < 0) return false;
      // FLTP with one channel has a single plane, data[0]; dividing by 32768 maps -32768..32767
      // into [-1, 1).
      reinterpret_cast<float*>(frame_->data[0])[fill_++] = static_cast<float>(sample) / 32768.0f;
      if (fill_ == frame_->nb_samples && !SendFrame()) return false;
    }
    return true;
  }

  bool Flush() override {
    // A partly filled frame is padded with silence and sent; a null frame then drains the
    // encoder's remaining packets.
    if (fill_ > 0 && !SendPadded()) return false;
    return Send(nullptr);
  }

 private:
  // Sound after a gap: the frame begun is filled with silence, the next one starts at `start` (or right
  // after the padded one, if that reaches further).
  bool Restart(int64_t startUs) {
    if (fill_ > 0 && !SendPadded()) return false;
    // max keeps the pts from going back when the padded frame already reaches past the new start.
    framePts_ = std::max(framePts_, startUs * rate_ / 1000000);
    return true;
  }

  bool SendPadded() {
    std::fill_n(reinterpret_cast<float*>(frame_->data[0]) + fill_, frame_->nb_samples - fill_, 0.0f);
    fill_ = frame_->nb_samples;
    return SendFrame();
  }

  bool SendFrame() {
    frame_->pts = framePts_;
    // The pts advances by whole frames, so frames written without a restart neither overlap nor
    // leave holes.
    framePts_ += frame_->nb_samples;
    fill_ = 0;
    return Send(frame_.get());
  }

  bool Send(const AVFrame* frame) {
    if (avcodec_send_frame(encoder_.get(), frame) < 0) return false;
    for (;;) {
      const int rc = avcodec_receive_packet(encoder_.get(), packet_.get());
      // EAGAIN means the encoder wants more input and EOF that draining is done; both end the loop
      // as a success.
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
      if (rc < 0) return false;
      // Packets come out in the encoder's 1/rate time base and are rescaled to the stream's before
      // muxing.
      av_packet_rescale_ts(packet_.get(), encoder_->time_base, stream_.time_base);
      packet_->stream_index = stream_.index;
      if (av_interleaved_write_frame(&file_, packet_.get()) < 0) return false;
    }
  }

  AVFormatContext& file_;
  AVStream& stream_;
  CodecContextPtr encoder_;
  const int rate_;
  SoundClock clock_;
  FramePtr frame_;
  PacketPtr packet_;
  int fill_ = 0;
  int64_t framePts_ = -1;  // in samples; -1 before the first sound
};

std::unique_ptr<SoundTrack> CreateAac(AVFormatContext& file, AVStream& stream, int rate, std::string& error) {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
  CodecContextPtr encoder(codec ? avcodec_alloc_context3(codec) : nullptr);
  if (!encoder) {
    error = "no AAC encoder";
    return nullptr;
  }
  encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
  encoder->sample_rate = rate;
  av_channel_layout_default(&encoder->ch_layout, 1);
  encoder->bit_rate = 4 * rate;  // 64 kbit/s for 16,000 samples/s
  encoder->time_base = AVRational{1, rate};
  encoder->flags |= AV_CODEC_FLAG_BITEXACT;
  // Containers that want global headers get the encoder's setup data in the stream parameters
  // rather than in each packet.
  if (file.oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(encoder.get(), codec, nullptr) < 0 ||
      avcodec_parameters_from_context(stream.codecpar, encoder.get()) < 0) {
    error = "the AAC encoder does not take " + std::to_string(rate) + " samples/s";
    return nullptr;
  }
  // The stream counts in samples, as the encoder does.
  stream.time_base = AVRational{1, rate};
  auto track = std::make_unique<AacTrack>(file, stream, std::move(encoder));
  if (!track->Prepare()) {
    error = "no memory for the AAC encoder";
    return nullptr;
  }
  return track;
}

}  // namespace

std::unique_ptr<SoundTrack> SoundTrack::Create(AVFormatContext& file, ContainerFormat format, int sampleRate,
                                               std::string& error) {
  AVStream* stream = avformat_new_stream(&file, nullptr);
  if (!stream || sampleRate <= 0) {
    error = "cannot add a sound track";
    return nullptr;
  }
  // MP4 gets AAC; every other format gets raw PCM.
  if (format == ContainerFormat::kMp4) {
    return CreateAac(file, *stream, sampleRate, error);
  }
  AVCodecParameters& p = *stream->codecpar;
  p.codec_type = AVMEDIA_TYPE_AUDIO;
  p.codec_id = AV_CODEC_ID_PCM_S16LE;
  p.sample_rate = sampleRate;
  av_channel_layout_default(&p.ch_layout, 1);
  p.bits_per_coded_sample = 16;
  // Mono 16-bit sound takes two bytes per sample, and its bit rate is 16 times the rate, for
  // example 128000 at 8000 samples/s.
  p.block_align = 2;
  p.bit_rate = int64_t{sampleRate} * 16;
  stream->time_base = AVRational{1, sampleRate};
  return std::make_unique<PcmTrack>(file, *stream, sampleRate);
}

}  // namespace orvanto::evidence
