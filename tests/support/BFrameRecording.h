#pragma once
// A recording whose video has B-frames: a libx264 stream (EncodeBFrameStream) wrapped as the one channel
// of a backup file, and what every path must show of it: ffmpeg's own decoding of the stream, picture for
// picture in the order they are shown, each with the stored time the pairing rule gives it (the k-th
// picture of a GOP takes the GOP's k-th smallest stored time). Made once per test program; Ready() is
// false where ffmpeg has no libx264.

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "support/GeneratedRecording.h"
#include "support/H264TestStreams.h"

namespace orvanto::test {

struct BFramePicture {
  int32_t sec = 0;
  int32_t usec = 0;
  uint32_t crc = 0;  // CRC-32 of the 352 x 240 B,G,R picture ffmpeg decodes
  bool operator==(const BFramePicture&) const = default;
};

class BFrameRecording {
 public:
  static constexpr int kWidth = 352;
  static constexpr int kHeight = 240;
  static constexpr int kGop = 30;
  static constexpr int kFrames = 2 * kGop;

  BFrameRecording() {
    if (EncodeBFrameStream(streamDir_, kWidth, kHeight, kFrames, kGop).empty()) {
      return;
    }
    const std::vector<uint8_t> reference = ReferenceDecode(streamDir_, "bgr24");
    const size_t pictureBytes = size_t{kWidth} * kHeight * 3;
    sample::SampleOptions options = SmallRecording(2);
    options.channels = 1;
    options.seconds = kFrames / 30;
    options.audio = false;
    options.fromH264 = streamDir_.File("stream.h264");
    recording_ = std::make_unique<GeneratedRecording>(options);
    std::vector<stream::FrameHeader> gop;
    const auto takeTimes = [&] {
      std::sort(gop.begin(), gop.end());
      for (const stream::FrameHeader& h : gop) {
        const size_t k = pictures_.size();
        const uint8_t* picture = reference.data() + k * pictureBytes;
        const uint32_t crc = k < reference.size() / pictureBytes ? static_cast<uint32_t>(crc32(0L, picture, pictureBytes)) : 0;
        pictures_.push_back({h.timeSec, h.timeUsec, crc});
      }
      gop.clear();
    };
    recording_->ForEachFrame(0, [&](const stream::FrameHeader& h, uint8_t*) {
      if ((h.type & stream::kFrameI) && !gop.empty()) takeTimes();
      gop.push_back(h);
    });
    takeTimes();
  }

  bool Ready() const { return recording_ && pictures_.size() == size_t{kFrames}; }
  std::string Path() const { return recording_->Path(); }
  const GeneratedRecording& Recording() const { return *recording_; }
  // Every picture, as ffmpeg shows them, with the time each takes.
  const std::vector<BFramePicture>& Pictures() const { return pictures_; }

 private:
  TempDir streamDir_;
  std::unique_ptr<GeneratedRecording> recording_;
  std::vector<BFramePicture> pictures_;
};

inline const BFrameRecording& BFrames() {
  static const BFrameRecording recording;
  return recording;
}

#define SKIP_WITHOUT_X264() \
  if (!::orvanto::test::BFrames().Ready()) GTEST_SKIP() << "ffmpeg with libx264 is needed"

}  // namespace orvanto::test
