#pragma once
// What the frame path needs of a running AVI export; the writer implements it.

#include <cstdint>

namespace orvanto::playback {

class AviExportSink {
 public:
  virtual ~AviExportSink() = default;
  // An export is open and records channel ch.
  virtual bool IsExporting(int ch) const = 0;
  virtual bool VideoStarted() const = 0;
  virtual bool WriteVideo(const uint8_t* data, int length, bool keyFrame) = 0;
  virtual bool WriteAudio(const uint8_t* data, int length) = 0;
  // The picture format changed: close the file and start a new one for the same pane, silently.
  virtual void RestartForNewFormat() = 0;
};

}  // namespace orvanto::playback
