#pragma once
// What a sample recording holds, and what was written.

#include <cstdint>
#include <string>

namespace orvanto::sample {

struct SampleOptions {
  int channels = 4;               // 1..16, channels 0..channels-1
  int seconds = 60;               // recorded time per channel, gap not included
  int32_t start = 1748779200;     // UTC seconds of the first frame (2025-06-01 12:00:00 UTC)
  int codec = 5;                  // 5 (slices + G.726-24) or 0 / 2 (Annex-B + watermark + IMA ADPCM)
  int res = 2;                    // resolution code of the frame header
  int ips = 0;                    // rate code; GOPs of 30 frames at its rate
  bool audio = true;              // a tone per channel, riding in video frames
  bool events = false;            // a repeating pattern of motion, alarm, panic and video-loss bits
  int gapSeconds = 0;             // a hole of this many seconds in the middle of the recording
  int forgeEvery = 0;             // codec 0/2: every Nth frame of a channel fails its watermark
  std::string fromH264;           // an Annex-B file to use as every channel's video (codec 2)
  uint32_t seed = 1;              // staggers the channels' first frames and shifts the event pattern
};

struct SampleSummary {
  std::string path;
  int channels = 0;
  uint32_t gops = 0;
  uint64_t frames = 0;
  uint64_t bytes = 0;
};

// Local "YYYY-MM-DD HH:MM:SS" to UTC seconds; false when the text or the date is not valid, the clock
// time does not exist that day (the hour skipped when daylight-saving time starts: `why`, when asked,
// names the gap), or the time lies outside what stored 32-bit seconds hold (1970 to 2038-01-19).
bool ParseLocalTime(const std::string& text, int32_t& seconds, std::string* why = nullptr);

}  // namespace orvanto::sample
