#pragma once
// The text track of an evidence file: the cues as SubRip text (MKV) or mov_text (MP4), both made by
// libavcodec's subtitle encoders.

#include <memory>
#include <string>

#include "evidence/ContainerFormat.h"
#include "evidence/CueBuilder.h"
#include "evidence/LibavHandles.h"

namespace orvanto::evidence {

class CueTrack {
 public:
  // Adds the track's stream to the file before its header is written; nothing, with error, on failure.
  static std::unique_ptr<CueTrack> Create(AVFormatContext& file, ContainerFormat format, const std::string& title,
                                          std::string& error);

  CueTrack(AVFormatContext& file, AVStream& stream, CodecContextPtr encoder);

  // A cue with times in microseconds from the file's start.
  bool Write(const Cue& cue);

 private:
  AVFormatContext& file_;
  AVStream& stream_;
  CodecContextPtr encoder_;
  PacketPtr packet_;
};

}  // namespace orvanto::evidence
