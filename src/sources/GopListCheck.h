#pragma once
// A GOP is listed twice: by its entry in a list (a backup file's header list, a data block's GOP list),
// which readers go by, and by the header its image starts with, which the frames are read under. Where
// the two disagree on the channel, the times, the frame counts or the size, one of them was damaged or
// altered, and what either says about the GOP cannot be trusted.

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>

#include "sources/RecordingSource.h"

namespace orvanto::sources {

// The damage when the list entry and the image's own header disagree (or the image is too short to
// hold a header); nothing when they agree.
template <class GopHdr>
std::optional<SourceDamage> ListEntryDamage(const GopHdr& entry, std::span<const uint8_t> image, const GopOrigin& origin) {
  if (image.size() < sizeof(GopHdr)) {
    return SourceDamage{origin, entry.ch, {{entry.start, entry.end}}, "its image is too short to hold a GOP header"};
  }
  GopHdr own;
  std::memcpy(&own, image.data(), sizeof own);
  if (own.ch == entry.ch && own.start == entry.start && own.end == entry.end && own.I == entry.I &&
      own.P == entry.P && own.B == entry.B && own.A == entry.A && own.size == entry.size) {
    return std::nullopt;
  }
  const auto said = [](const GopHdr& h) {
    return "channel " + std::to_string(h.ch) + ", seconds " + std::to_string(h.start) + " to " + std::to_string(h.end) +
           ", " + std::to_string(h.frameCount()) + " frames, " + std::to_string(h.size) + " bytes";
  };
  return SourceDamage{origin, entry.ch, {{entry.start, entry.end}, {own.start, own.end}},
                      "its entry in the list (" + said(entry) + ") does not agree with its own header (" + said(own) + ")"};
}

}  // namespace orvanto::sources
