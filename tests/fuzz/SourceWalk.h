#pragma once
// Plays a recording source as the controller would, without a controller: open, read forward to the
// end, seek to the last GOP and read backward; every GOP image read is walked frame by frame.

#include <cstdint>
#include <span>

#include "sources/RecordingSource.h"
#include "stream/GopConversion.h"

namespace orvanto::fuzz {

// Takes every GOP image the source reads and walks its frames as the playback engine does.
class WalkingSink final : public sources::GopSink {
 public:
  int AddGop(std::span<const uint8_t> image, sources::GopImageKind kind, const sources::GopOrigin& /*origin*/) override {
    const auto gop = kind == sources::GopImageKind::kVersion3 ? stream::fromVersion3Image(image)
                                                               : stream::fromVersion4Image(image);
    if (!gop) {
      return -1;
    }
    for (int i = 0; i < gop->hdr().frameCount() && i < 64; ++i) {
      const auto payload = gop->payload(i);
      sum_ += gop->frameHdr(i).size + gop->dataOffset(i) + (payload.empty() ? 0 : payload.front());
    }
    return 0;
  }
  uint64_t Sum() const { return sum_; }

 private:
  uint64_t sum_ = 0;
};

// At most maxReads reads each way, so that a large image stays a quick run.
inline void Walk(sources::RecordingSource& source, WalkingSink& sink, int maxReads) {
  sources::OpenFailure failure;
  const auto opened = source.Open(failure);
  if (!opened) {
    return;
  }
  sources::ReadRequest request;
  request.position = opened->first;
  for (int n = 0; n < maxReads && source.Read(request, sink) == sources::ReadResult::kRead; ++n) {
  }
  if (source.Locate(opened->last, true).found) {
    request.backward = true;
    request.position = opened->last;
    for (int n = 0; n < maxReads && source.Read(request, sink) == sources::ReadResult::kRead; ++n) {
    }
  }
}

}  // namespace orvanto::fuzz
