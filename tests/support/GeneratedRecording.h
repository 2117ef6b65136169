/*
 * Writes a small sample backup file into its own temporary directory at construction, then reads
 * it back the way the engine does. ForEachFrame opens the file, lists the GOP headers, reads each
 * GOP image of the chosen channel into one reused buffer and converts it from the version 4
 * layout. It then hands each frame header and payload pointer to the visitor in file order.
 * ChannelSound builds on that walk to decode a channel's audio.
 */
#pragma once
// A small sample recording written at test time, read back frame by frame as the engine reads it.

#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "backup/BackupFile.h"
#include "media/ChannelDecoder.h"
#include "media/FramePayload.h"
#include "sample/SampleRecording.h"
#include "stream/GopConversion.h"
#include "support/TestSupport.h"

namespace orvanto::test {

inline constexpr int32_t kSampleStart = 1748779200;  // 2025-06-01 12:00:00 UTC
inline constexpr int kSampleChannel = 1;

using FrameVisitor = std::function<void(const stream::FrameHeader&, uint8_t*)>;

class GeneratedRecording {
 public:
  // The caller's start is always replaced by kSampleStart; a failed write becomes a test failure,
  // not an exception.
  explicit GeneratedRecording(sample::SampleOptions options) : options_(options) {
    options_.start = kSampleStart;
    sample::SampleSummary summary;
    std::string error;
    written_ = sample::WriteBackupFile(Path(), options_, summary, error);
    EXPECT_TRUE(written_) << error;
  }

  std::string Path() const { return dir_.File("sample.backupdb"); }
  const TempDir& Dir() const { return dir_; }

  // Every frame of the channel, in file order.
  void ForEachFrame(int channel, const FrameVisitor& visit) const {
    backup::BackupFile file;
    // ASSERT inside a void function returns from ForEachFrame only, so the caller continues
    // without any frames having been visited.
    ASSERT_EQ(file.open(Path()), 0);
    std::vector<stream::v4::DBGopHdr> headers;
    ASSERT_GT(file.gopHdrList(headers), 0);
    // One buffer of kGopBufferSize serves every GOP; readGop fills its first g.size bytes and the
    // conversion sees only those.
    std::vector<uint8_t> buffer(backup::BackupFile::kGopBufferSize);
    for (const auto& g : headers) {
      if (g.ch != channel) continue;
      ASSERT_EQ(file.readGop(g.offset, buffer, g.size), 0);
      auto gop = stream::fromVersion4Image(std::span<const uint8_t>(buffer).first(g.size));
      for (int i = 0; i < gop->hdr().frameCount(); ++i) {
        const stream::FrameHeader h = gop->frameHdr(i);
        const auto payload = gop->payload(i);
        // The payload address is rebased onto gop->bytes() to give the visitor a non-const pointer
        // to the same bytes. gop is local to the loop body, so the visitor should not keep that
        // pointer after its call.
        visit(h, gop->bytes().data() + (payload.data() - gop->bytes().data()));
      }
    }
  }

 private:
  TempDir dir_;
  sample::SampleOptions options_;
  bool written_ = false;
};

inline sample::SampleOptions SmallRecording(int codec) {
  sample::SampleOptions options;
  options.channels = 2;
  options.seconds = 2;
  options.codec = codec;
  // res 2 gives 352 x 240 pictures.
  options.res = 2;  // 352 x 240: no deinterlacing, so rows stay exact
  return options;
}

// The decoded sound of a channel, in file order.
inline std::vector<int16_t> ChannelSound(const GeneratedRecording& recording, int channel) {
  media::ChannelSoundDecoder decoder;
  std::vector<int16_t> samples;
  recording.ForEachFrame(channel, [&](const stream::FrameHeader& h, uint8_t* p) {
    media::FramePayload split;
    // Frames without the audio bit, and audio frames whose payload does not split, are skipped
    // silently; decoded samples are appended in file order.
    if ((h.type & stream::kFrameAudio) && media::SplitFramePayload(h, p, split)) decoder.Decode(h, split, samples);
  });
  return samples;
}

}  // namespace orvanto::test
