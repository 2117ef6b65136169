/*
 * Turns one channel's planned GOPs into frames. MakeGop fills each frame header from the options
 * and the plan, asks Sound for the audio owed by the end of that frame, and hands it to Payload,
 * which joins it with the bytes from Video in the chosen stream family's layout. Video either
 * copies a wrapped access unit or draws the channel's picture and encodes it with the slice writer
 * against the previous picture. The writer, the sound coders and the counters soundSegment_,
 * soundUnitsSent_ and framesWritten_ carry over between calls, so a channel's GOPs must be passed
 * in time order.
 */
#include "sample/ChannelStream.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>

#include "codec/H264BitStream.h"
#include "codec/ParameterSets.h"
#include "foundation/DateTime.h"
#include "sample/FrameRate.h"
#include "stream/FrameRate.h"
#include "sample/PictureDrawer.h"
#include "sample/StreamPayload.h"

namespace orvanto::sample {
namespace {

constexpr int64_t kMicro = 1'000'000;
// Tone sample rates per family; the constructor and Sound must pick the same one for a codec, or
// the units due would not match the samples made.
constexpr int kG726Rate = 16000;
constexpr int kImaRate = 8000;
constexpr int kImaBlocksPerUnit = int(kSoundUnit) / codec::ImaAdpcm::kBlockBytes;  // 64 blocks in a KiB

// Sound units of a family: one G.726 block (128 samples) or one KiB of IMA blocks (1600 samples).
int SoundUnitSamples(int codec) {
  // A G.726 unit is one encoder block; any other codec's unit is kImaBlocksPerUnit IMA blocks, so
  // its sample count is that many blocks' samples.
  return codec == kCodecG726 ? codec::G726Encoder::kBlockSamples : kImaBlocksPerUnit * codec::ImaAdpcm::kBlockSamples;
}

// Offset of local time from UTC in seconds at the given instant, taken from tm_gmtoff, so it
// includes any daylight saving in force then.
int32_t LocalOffsetSeconds(int32_t seconds) {
  const time_t when = seconds;
  tm local{};
  localtime_r(&when, &local);
  return static_cast<int32_t>(local.tm_gmtoff);
}

}  // namespace

ChannelStream::ChannelStream(int channel, const SampleOptions& options, const std::vector<AccessUnit>* wrapped)
    : channel_(channel),
      options_(options),
      wrapped_(wrapped),
      tone_(ToneFrequency(channel), options.codec == kCodecG726 ? kG726Rate : kImaRate) {
  PictureSize(options.res, width_, height_);
  // The offset is taken once at the recording's start, so every frame carries the same tz even if
  // local time shifts during the recording.
  tz_ = LocalOffsetSeconds(options.start);
  // Only drawn pictures need the slice writer and a picture buffer; with a wrapped stream both
  // stay empty and Video never touches them.
  if (wrapped_ == nullptr) {
    writer_.emplace(width_, height_);
    picture_ = Picture(width_, height_);
  }
}

std::vector<SampleFrame> ChannelStream::MakeGop(const PlannedGop& gop) {
  std::vector<SampleFrame> frames;
  const double fps = stream::FramesPerSecond(options_.ips);
  for (size_t i = 0; i < gop.frames.size(); ++i) {
    const PlannedFrame& planned = gop.frames[i];
    SampleFrame frame;
    stream::FrameHeader& hdr = frame.hdr;
    hdr.ch = static_cast<uint8_t>(channel_);
    hdr.type = planned.key ? stream::kFrameI : stream::kFrameP;
    hdr.res = static_cast<uint8_t>(options_.res);
    hdr.ips = static_cast<uint8_t>(options_.ips);
    hdr.frameIdx = static_cast<uint16_t>(i);
    // Splits capture microseconds into seconds and the rest, e.g. 1700000000033000 gives timeSec
    // 1700000000 and timeUsec 33000.
    hdr.timeSec = static_cast<int32_t>(planned.timeUs / kMicro);
    hdr.timeUsec = static_cast<int32_t>(planned.timeUs % kMicro);
    hdr.tz = tz_;
    // ts counts the channel's frames from 1 across all GOPs, while frameIdx restarts at 0 in each
    // GOP.
    hdr.ts = static_cast<int32_t>(framesWritten_ + 1);
    hdr.codec = static_cast<uint16_t>(options_.codec);
    if (options_.events) {
      // Events follow seconds since the recording's start, not wall-clock seconds.
      hdr.event = EventPattern(channel_, hdr.timeSec - int64_t{options_.start}, options_.seed);
    }
    std::vector<uint8_t> sound;
    if (options_.audio) {
      // The frame's end is its time plus one rounded frame period, e.g. 40000 µs at 25 fps, so the
      // sound sent covers up to the next frame.
      sound = Sound(gop.segmentStartUs, planned.timeUs + std::llround(kMicro / fps));
    }
    // Sound is empty when no whole unit is owed yet; such a frame gets no audio flag.
    if (!sound.empty()) {
      hdr.type |= stream::kFrameAudio;
    }
    // Payload runs before the counter goes up, so its forge test sees the same number as ts.
    frame.payload = Payload(planned, std::move(sound));
    ++framesWritten_;
    frames.push_back(std::move(frame));
  }
  return frames;
}

std::vector<uint8_t> ChannelStream::Video(const PlannedFrame& frame) {
  if (wrapped_ != nullptr) {
    // The wrapped access unit chosen by the plan's source index, returned as its own byte vector.
    return (*wrapped_)[frame.source].bytes;
  }
  // Redrawn from scratch each frame with its capture time; source is the picture number, which
  // moves the marker.
  DrawSampleFrame(picture_, channel_, foundation::DateTime(int32_t(frame.timeUs / kMicro), int32_t(frame.timeUs % kMicro)).Text(false),
                  frame.source);
  std::vector<uint8_t> video;
  // Key frames of the vendor 0 family start with the parameter set headers, so a decoder starting
  // at this key frame has them before the slice.
  if (frame.key && IsVendor0Codec(options_.codec)) {
    std::array<uint8_t, codec::H264BitStream::kBufferBytes> sets{};
    int length = 0;
    codec::ParameterSets().MakeHeaders(width_, height_, sets.data(), length);
    video.assign(sets.begin(), sets.begin() + length);
  }
  // The writer compares against the picture it wrote last, so Video must be called for every drawn
  // frame in order.
  const std::vector<uint8_t> slice = writer_->Write(picture_, frame.key);
  video.insert(video.end(), slice.begin(), slice.end());
  return video;
}

// The sound due by the end of the frame that has not been sent yet, in whole units.
std::vector<uint8_t> ChannelStream::Sound(int64_t segmentStartUs, int64_t frameEndUs) {
  // A new segment restarts the count of units sent and the G.726 coder; the tone keeps running.
  if (soundSegment_ != segmentStartUs) {
    // Each recording starts its sound coder afresh, as the recorder does (and decoders expect).
    soundSegment_ = segmentStartUs;
    soundUnitsSent_ = 0;
    g726_ = codec::G726Encoder();
  }
  const int unitSamples = SoundUnitSamples(options_.codec);
  const int rate = options_.codec == kCodecG726 ? kG726Rate : kImaRate;
  // Whole units due since the segment began. Example: G.726 at 16000 Hz with 128-sample units, a
  // frame ending 1 s in gives 16000 / 128 = 125 units.
  const int64_t due = (frameEndUs - segmentStartUs) * rate / kMicro / unitSamples;
  int64_t units = std::max<int64_t>(0, due - soundUnitsSent_);
  if (options_.codec != kCodecG726) {
    // Only the IMA family is capped per frame. Just the capped count is added to soundUnitsSent_,
    // so units over the cap stay owed and go out with later frames.
    units = std::min<int64_t>(units, kMaxSoundUnits);
  }
  soundUnitsSent_ += units;

  std::vector<uint8_t> bytes;
  if (options_.codec == kCodecG726) {
    // One buffer for all units; each block is encoded into its own fixed-size slice of it.
    bytes.resize(size_t(units) * codec::G726Encoder::kBlockBytes);
    std::array<int16_t, codec::G726Encoder::kBlockSamples> samples;
    for (int64_t u = 0; u < units; ++u) {
      tone_.Fill(samples);
      g726_.EncodeBlock(samples, std::span<uint8_t, codec::G726Encoder::kBlockBytes>(&bytes[u * codec::G726Encoder::kBlockBytes],
                                                                              codec::G726Encoder::kBlockBytes));
    }
    return bytes;
  }
  // Each IMA unit is kImaBlocksPerUnit blocks, each filled from the tone and encoded in turn.
  const int64_t blocks = units * kImaBlocksPerUnit;
  bytes.resize(size_t(blocks) * codec::ImaAdpcm::kBlockBytes);
  std::array<int16_t, codec::ImaAdpcm::kBlockSamples> samples;
  for (int64_t b = 0; b < blocks; ++b) {
    tone_.Fill(samples);
    ima_.EncodeBlock(samples,
                     std::span<uint8_t, codec::ImaAdpcm::kBlockBytes>(&bytes[b * codec::ImaAdpcm::kBlockBytes], codec::ImaAdpcm::kBlockBytes));
  }
  return bytes;
}

std::vector<uint8_t> ChannelStream::Payload(const PlannedFrame& frame, std::vector<uint8_t> sound) {
  const std::vector<uint8_t> video = Video(frame);
  if (!IsVendor0Codec(options_.codec)) {
    // Families other than vendor 0 get no forged frames.
    return BuildCodec5Payload(video, sound);
  }
  // With forgeEvery 10 the channel's 10th, 20th, … frames are forged, counted from 1 as ts is; 0
  // or less turns forging off.
  const bool forged = options_.forgeEvery > 0 && (framesWritten_ + 1) % uint32_t(options_.forgeEvery) == 0;
  return BuildVendor0Payload(video, sound, forged);
}

}  // namespace orvanto::sample
