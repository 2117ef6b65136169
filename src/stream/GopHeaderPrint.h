#pragma once
// The printing, the counts and the field copies shared by the GOP header and its stored twins (same field
// names).

#include <string>

#include "foundation/DateTime.h"
#include "foundation/Diagnostics.h"

namespace orvanto::stream {

namespace gop_hdr {

template <typename Hdr>
int VideoCount(const Hdr& hdr) {
  return hdr.I + hdr.P + hdr.B;
}

template <typename Hdr>
int FrameCount(const Hdr& hdr) {
  return hdr.I + hdr.P + hdr.B + hdr.A;
}

template <typename Hdr>
void Print(const char* title, const Hdr& hdr) {
  const auto text = [](uint32_t seconds) {
    return foundation::DateTime(static_cast<int32_t>(seconds), 0).Text(false, true);
  };
  foundation::diag::Detail("%s ch:%d --------------------------\n", title, hdr.ch);
  foundation::diag::Detail("start: %s", text(hdr.start).c_str());
  foundation::diag::Detail("end: %s", text(hdr.end).c_str());
  foundation::diag::Detail("startTs:%ld endTs:%ld\n", static_cast<long>(hdr.startTs), static_cast<long>(hdr.endTs));
  foundation::diag::Detail("interval:%d\n", hdr.interval);
  foundation::diag::Detail("completed:%d\n", hdr.completed);
  foundation::diag::Detail("hasAudio:%d\n", hdr.hasAudio);
  foundation::diag::Detail("resolution:%d event:0x%08X framerate:%d\n", hdr.res, static_cast<unsigned>(hdr.event),
              hdr.framerate);
  foundation::diag::Detail("V:%d(I:%d P:%d B:%d) A:%d\n", VideoCount(hdr), hdr.I, hdr.P, hdr.B, hdr.A);
  foundation::diag::Detail("size:%d\n", static_cast<int>(hdr.size));
  foundation::diag::Detail("diskNo:%ld blkGrpNo:%ld blkNo:%ld offset:%ld\n", static_cast<long>(hdr.diskNo),
              static_cast<long>(hdr.blkGrpNo), static_cast<long>(hdr.blkNo), static_cast<long>(hdr.offset));
  foundation::diag::Detail("------------------------------------------------\n");
}

// Gives dst every field of src, between the GOP header layouts (same names, other places).
template <typename Dst, typename Src>
void CopyFields(Dst& dst, const Src& src) {
  dst.ch = src.ch;
  dst.event = src.event;
  dst.start = src.start;
  dst.end = src.end;
  dst.startTs = src.startTs;
  dst.endTs = src.endTs;
  dst.I = src.I;
  dst.P = src.P;
  dst.B = src.B;
  dst.A = src.A;
  dst.size = src.size;
  dst.diskNo = src.diskNo;
  dst.blkGrpNo = src.blkGrpNo;
  dst.blkNo = src.blkNo;
  dst.offset = src.offset;
  dst.interval = src.interval;
  dst.completed = src.completed;
  dst.hasAudio = src.hasAudio;
  dst.res = src.res;
  dst.framerate = src.framerate;
}

// Gives dst the fields of a stored header. Readers use only the low 16 bits of the time stamps.
template <typename Dst, typename Src>
void AssignStored(Dst& dst, const Src& src) {
  CopyFields(dst, src);
  dst.startTs &= 0xFFFFu;
  dst.endTs &= 0xFFFFu;
}

}  // namespace gop_hdr

}  // namespace orvanto::stream
