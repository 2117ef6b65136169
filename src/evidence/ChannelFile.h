#pragma once
// One channel's evidence file, written through libavformat: the stored H.264 access units copied as
// they are, the sound, and the text track. The container stores H.264 as length-prefixed NAL units, so
// the parameter sets of the first key frame become the codec's private data and every NAL unit is kept
// bit for bit (only the start codes between them turn into lengths).
//
// The file is written as NAME.part; Finish completes, syncs and checks it there, and the caller renames
// it once it has its digest.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "evidence/ContainerFormat.h"
#include "evidence/CueBuilder.h"
#include "foundation/FileStream.h"

struct AVFormatContext;
struct AVIOContext;
struct AVPacket;
struct AVStream;

namespace orvanto::evidence {

class CueTrack;
class SoundTrack;

struct ChannelFileSetup {
  std::string path;  // the finished name; written as path.part
  ContainerFormat format = ContainerFormat::kMkv;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> parameterSets;  // Annex-B sequence and picture parameter sets
  int soundRate = 0;                   // samples per second; 0: no sound track
  std::vector<std::pair<std::string, std::string>> metadata;
  std::string cueTitle;  // the text track's title
};

class ChannelFile {
 public:
  // Starts path.part and writes the container's header; nothing, with error, on failure.
  static std::unique_ptr<ChannelFile> Create(const ChannelFileSetup& setup, std::string& error);
  ~ChannelFile();
  ChannelFile(const ChannelFile&) = delete;
  ChannelFile& operator=(const ChannelFile&) = delete;

  // Times are microseconds from the file's start; each call's later than the last of its kind (video:
  // its decoding time, dtsUs, which is never after its presentation time, ptsUs). A picture stands for
  // durationUs unless the next one comes before: the last picture of the file keeps it.
  bool WriteVideo(std::span<const uint8_t> accessUnit, bool key, int64_t ptsUs, int64_t dtsUs, int64_t durationUs);
  bool WriteSound(std::span<const int16_t> samples, int64_t startUs);
  bool WriteCue(const Cue& cue);

  // Writes the trailer, syncs the .part and checks its size. False, with error, when any step fails.
  bool Finish(std::string& error);

  // The system's words for the first failed operation on the file, as ": No space left on device"
  // (empty when none failed), to follow what could not be done.
  std::string Why() const;

  const std::string& Path() const { return path_; }
  const std::string& PartPath() const { return partPath_; }
  bool HasSound() const { return sound_ != nullptr; }

 private:
  explicit ChannelFile(std::string path);
  bool Start(const ChannelFileSetup& setup, std::string& error);
  bool AddVideo(const ChannelFileSetup& setup);
  void Release();

  static int WritePacket(void* opaque, uint8_t* bytes, int size);
  static int64_t Seek(void* opaque, int64_t offset, int whence);

  const std::string path_;
  const std::string partPath_;
  foundation::FileStream file_;
  int64_t position_ = 0;  // of the next byte libavformat writes
  int64_t end_ = 0;       // the furthest byte written
  int64_t writtenBack_ = 0;  // bytes before this were sent on to the disk
  bool ioFailed_ = false;
  AVIOContext* io_ = nullptr;
  AVFormatContext* container_ = nullptr;
  AVStream* video_ = nullptr;
  AVPacket* packet_ = nullptr;
  std::unique_ptr<SoundTrack> sound_;
  std::unique_ptr<CueTrack> cues_;
  bool headerWritten_ = false;
};

}  // namespace orvanto::evidence
