#pragma once
// The AVI export of one channel: an "h264" video stream and one audio stream, written through
// AviWriter to NAME.part and renamed to NAME when close completes the file. The frame path hands it,
// per presented frame of the exported channel, the stored video bytes with their key flag and the
// frame's sound (16-byte IMA blocks for codec 0 and 2, decoded 16-bit PCM for codec 5). Without a
// declared sound format (AudioFormat::Declared) the file has no audio stream and sound is refused.
//
// Video before the first key frame is refused, so the file starts with a picture a player can show.
// A file whose indexes are full answers kFull: the caller closes it and continues in a new one. A
// failed write answers kFailed for good; close then keeps the partial file under its .part name.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "export/AviWriter.h"
#include "export/ExportFormats.h"

namespace orvanto::exporting {

class AviFile {
 public:
  enum class WriteResult {
    kWritten,
    kRefused,  // not written, nothing wrong with the file: not open, video before a key frame, empty
               // sound or no audio stream
    kFull,     // not written: the file can take no more; close it and start a new one with this frame
    kFailed,   // a write failed: stop the export; close keeps the .part
  };

  explicit AviFile(AviIndexLimits limits = {});
  AviFile(const AviFile&) = delete;
  AviFile& operator=(const AviFile&) = delete;
  ~AviFile();

  // Closes an open file, then starts path (written as path.part). Width and height up to 32,767,
  // fps above 0 and up to 1,000,000. False, with diagnostics, when the file cannot be started.
  bool open(const std::string& path, int channel, int width, int height, double fps, const AudioFormat& audio);
  WriteResult writeVideo(std::span<const uint8_t> data, bool key);
  WriteResult writeAudio(std::span<const uint8_t> data);
  // Completes the file (one 16-byte zero audio chunk when no sound was written) and renames it into
  // place. False when nothing was open or the file could not be completed (the .part is kept).
  bool close();

  bool isOpen() const { return writer_ != nullptr; }
  bool videoStarted() const { return videoStarted_; }
  int channel() const { return channel_; }
  // The name the file gets when it is complete.
  const std::string& path() const { return path_; }
  // Why the last file could not be started, written or completed, in words: the .part file and the
  // system's reason. Empty while nothing failed.
  const std::string& failure() const { return failure_; }

 private:
  void Fail(const std::string& what, const std::string& part, int error);
  void SetUpVideo(AviStream& video, int width, int height, double fps);
  static void SetUpAudio(AviStream& audio, const AudioFormat& format);
  void Clear();

  const AviIndexLimits limits_;
  std::unique_ptr<AviWriter> writer_;
  AviStream* video_ = nullptr;
  AviStream* audio_ = nullptr;
  int channel_ = -1;
  std::string path_;
  bool videoStarted_ = false;
  bool audioWritten_ = false;
  std::string failure_;
};

}  // namespace orvanto::exporting
