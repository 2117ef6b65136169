/*
 * Builds a sample backup file and parses local date-time text. The entry point first loads an
 * optional wrapped Annex-B stream, because its presence forces codec 2 before validation. It then
 * rejects options that would overflow a backup file, and plans the GOPs in time order. One
 * ChannelStream per channel makes each planned GOP's frames. Each GOP is built as a version 4
 * image and appended by a BackupFileWriter. Parsing local time walks the zone's UTC offset back to
 * name a daylight-saving gap that swallowed the asked clock time.
 */
#include "sample/SampleRecording.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <limits>
#include <memory>

#include "backup/BackupFile.h"
#include "backup/BackupFileWriter.h"
#include "foundation/DateTime.h"
#include "foundation/RegularFile.h"
#include "sample/AccessUnits.h"
#include "sample/ChannelStream.h"
#include "sample/FrameRate.h"
#include "stream/FrameRate.h"
#include "sample/GopPlan.h"
#include "sample/StreamPayload.h"
#include "stream/ChannelCount.h"
#include "stream/GopLayout.h"

namespace orvanto::sample {
namespace {

// Every channel shows the wrapped stream, and 16 channels of a stream this large already fill a backup
// file's 4 GiB.
constexpr uint64_t kMaxWrappedBytes = uint64_t{256} << 20;

// Reads a regular file of at most kMaxWrappedBytes whole; false with the reason. The cap holds while
// reading too, for a file that grows meanwhile.
bool ReadWrappedStream(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  std::string problem;
  const int descriptor = foundation::OpenRegularFile(path, problem);
  if (descriptor < 0) {
    error = "cannot read '" + path + "': " + problem;
    return false;
  }
  std::vector<uint8_t> chunk(1 << 20);
  ssize_t got = 0;
  bytes.clear();
  // Reading stops once the buffer has grown past the cap, so at most one chunk beyond it is read.
  // A file of exactly 256 MiB ends on a zero-byte read and is accepted.
  while (bytes.size() <= kMaxWrappedBytes && (got = ::read(descriptor, chunk.data(), chunk.size())) > 0) {
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
  }
  // errno is taken before close, which could change it. When the loop ended on the cap or at end
  // of file, got is not negative and no error is reported.
  const int readError = got < 0 ? errno : 0;
  ::close(descriptor);
  if (readError != 0) {
    error = "cannot read '" + path + "': " + foundation::SystemError(readError);
    return false;
  }
  if (bytes.size() > kMaxWrappedBytes) {
    error = "'" + path + "' is larger than the " + std::to_string(kMaxWrappedBytes >> 20) + " MiB a wrapped stream may be";
    return false;
  }
  return true;
}

bool LoadAccessUnits(const std::string& path, std::vector<AccessUnit>& units, std::string& error) {
  std::vector<uint8_t> stream;
  if (!ReadWrappedStream(path, stream, error)) {
    return false;
  }
  units = SplitAccessUnits(stream);
  // A channel's video must begin with a picture that decodes by itself.
  size_t firstKey = 0;
  // Units before the first key unit are dropped, so a stream that opens mid-GOP still starts each
  // channel on a decodable picture.
  while (firstKey < units.size() && !units[firstKey].key) {
    ++firstKey;
  }
  units.erase(units.begin(), units.begin() + std::ptrdiff_t(firstKey));
  if (units.empty()) {
    error = "'" + path + "' holds no IDR picture";
    return false;
  }
  return true;
}

// "the clocks go from 02:00 to 03:00": the change of the UTC offset last before `after`.
std::string SkippedClockTimes(int32_t after) {
  // tm_gmtoff is the local UTC offset in seconds at that instant.
  const auto offsetAt = [](int64_t t) {
    const std::time_t at = static_cast<std::time_t>(t);
    std::tm fields{};
    localtime_r(&at, &fields);
    return fields.tm_gmtoff;
  };
  const long later = offsetAt(after);
  // The binary search assumes the offset change lies within two days before `after`. It keeps
  // `change` on the later offset and `before` off it until they are one second apart.
  int64_t before = int64_t{after} - 2 * 86400;
  int64_t change = after;
  while (change - before > 1) {  // the first second of the later offset
    const int64_t middle = before + (change - before) / 2;
    (offsetAt(middle) == later ? change : before) = middle;
  }
  const auto clock = [](int64_t wall) {
    char text[8];
    // Adding 86400 before the second modulo keeps negative instants within 0..86399.
    const int64_t daySeconds = ((wall % 86400) + 86400) % 86400;
    std::snprintf(text, sizeof text, "%02d:%02d", int(daySeconds / 3600), int(daySeconds / 60 % 60));
    return std::string(text);
  };
  // The same instant read with the old and new offsets gives the two clock faces. With offsets
  // +3600 and +7200 and a change at 01:00 UTC, this yields 02:00 and 03:00.
  return "the clocks go from " + clock(change + offsetAt(before)) + " to " + clock(change + later);
}

backup::BackupFileHeader FileHeader(const SampleOptions& options, size_t gopCount) {
  backup::BackupFileHeader hdr;
  hdr.m_codec = static_cast<uint8_t>(options.codec);
  hdr.m_maxChannel = static_cast<uint8_t>(stream::RecorderChannelCount(options.channels));
  hdr.m_gopCount = static_cast<uint32_t>(gopCount);
  // Example: 4 channels give mask 0b1111; 16 give 0xFFFF without overflowing the unsigned shift.
  hdr.m_channel = (1u << options.channels) - 1;  // channels 0..channels-1 all have GOPs
  return hdr;
}

}  // namespace

bool ParseLocalTime(const std::string& text, int32_t& seconds, std::string* why) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  char tail = 0;
  // %c only matches when text follows the seconds, making the count 7, so trailing characters are
  // rejected; the field widths cap each number's digits.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &year, &month, &day, &hour, &minute, &second, &tail) != 6 ||
      year < 1970 || month < 1 || month > 12 || day < 1 || day > foundation::DateTime::DaysInMonth(year, month) || hour > 23 ||
      hour < 0 || minute < 0 || minute > 59 || second < 0 || second > 59) {
    return false;
  }
  // Stored seconds are 32 bits: a later time would wrap into 1901 (its year then differs), an earlier one
  // falls before 1970.
  foundation::DateTime value;
  // A 32-bit result that wrapped shows up as a different year, and a time before 1970 as negative
  // seconds.
  if (!value.Set(year, month, day, hour, minute, second, 0, false) || value.Seconds() < 0 || value.Year() != year) {
    return false;
  }
  // A clock time the day skipped comes back as another one (02:30 as 03:30): it never happened.
  if (value.Hour() != hour || value.Minute() != minute || value.Day() != day) {
    // `why` is optional; without it the skipped time is only reported as false.
    if (why) {
      char asked[48];
      std::snprintf(asked, sizeof asked, "%02d:%02d does not exist on %04d-%02d-%02d", hour, minute, year, month, day);
      *why = std::string(asked) + " in the local time zone: " + SkippedClockTimes(value.Seconds());
    }
    return false;
  }
  // seconds is written only on success and stays untouched on every false return.
  seconds = value.Seconds();
  return true;
}

// The checks run in order and only the first failing one is reported.
bool ValidateOptions(const SampleOptions& options, std::string& error) {
  int width = 0, height = 0;
  if (options.channels < 1 || options.channels > 16) {
    error = "channels must be 1 to 16";
  } else if (options.seconds < 1) {
    error = "seconds must be at least 1";
  } else if (options.codec != kCodecG726 && !IsVendor0Codec(options.codec)) {
    error = "codec must be 5, 2 or 0";
  } else if (!PictureSize(options.res, width, height)) {
    error = "unknown resolution code " + std::to_string(options.res);
  } else if (options.ips < 0 || options.ips > 255) {
    error = "rate code must be 0 to 255";
  } else if (options.gapSeconds < 0 || options.forgeEvery < 0) {
    error = "gap and forge must not be negative";
  } else if (int64_t{options.start} + options.seconds + options.gapSeconds > std::numeric_limits<int32_t>::max()) {
    error = "the recording would end past the last time a frame header can hold";
  } else {
    return true;
  }
  return false;
}

// The options are copied because a wrapped stream overrides the codec without changing the
// caller's request.
bool WriteBackupFile(const std::string& path, const SampleOptions& requested, SampleSummary& summary, std::string& error) {
  SampleOptions options = requested;
  std::vector<AccessUnit> wrapped;
  if (!options.fromH264.empty()) {
    options.codec = kCodecIma2;  // a wrapped stream keeps its in-band parameter sets
    if (!LoadAccessUnits(options.fromH264, wrapped, error)) {
      return false;
    }
  }
  if (!ValidateOptions(options, error)) {
    return false;
  }
  // A rough GOP count, channels times GOPs per channel, compared in floating point so large
  // products cannot overflow.
  if (options.channels * (options.seconds * stream::FramesPerSecond(options.ips) / stream::gop_layout::kMaxVideo) >
      double(backup::BackupFile::kMaxGopCount)) {
    error = "too long for one backup file (4 GiB)";  // known before planning millions of frames
    return false;
  }
  const std::vector<PlannedGop> plan = PlanGops(options, wrapped);

  std::vector<std::unique_ptr<ChannelStream>> channels;
  for (int ch = 0; ch < options.channels; ++ch) {
    // All channels share one wrapped unit list; nullptr makes a channel generate its own video.
    channels.push_back(std::make_unique<ChannelStream>(ch, options, wrapped.empty() ? nullptr : &wrapped));
  }
  backup::BackupFileWriter writer;
  if (!writer.Open(path, FileHeader(options, plan.size()))) {
    error = writer.Error();
    return false;
  }
  // The GOP count comes from the plan up front; frames are summed as GOPs are written.
  summary = {path, options.channels, static_cast<uint32_t>(plan.size()), 0, 0};
  for (const PlannedGop& gop : plan) {
    std::vector<SampleFrame> frames = channels[size_t(gop.channel)]->MakeGop(gop);
    // The image is built against the writer's next position, the place this GOP will be appended.
    const GopImage image = BuildVersion4GopImage(frames, static_cast<uint32_t>(writer.NextPosition()));
    // An oversized GOP is rejected before it reaches the writer, leaving the file partly written.
    if (image.bytes.size() > backup::BackupFile::kGopBufferSize) {
      error = "a GOP of " + std::to_string(image.bytes.size()) + " bytes exceeds the 2 MiB GOP buffer";
      return false;
    }
    if (!writer.Add(image.hdr, image.bytes)) {
      error = writer.Error();
      return false;
    }
    summary.frames += frames.size();
  }
  // The byte total is read before Finish is called.
  summary.bytes = writer.NextPosition();
  if (!writer.Finish()) {
    error = writer.Error();
    return false;
  }
  return true;
}

}  // namespace orvanto::sample
