/*
 * Turns a frame header's resolution code into a picture size, and writes the header's fields to
 * the detailed diagnostic log.
 */
#include "stream/FrameHeader.h"

#include "foundation/Diagnostics.h"

namespace orvanto::stream {

void FrameHeader::resolution(int& width, int& height) const {
  // Codes 0 to 2 give 480-line sizes and codes 10 to 12 give 576-line sizes. For example, code 11
  // gives 704 x 288.
  switch (res) {
    case 0: width = 704; height = 480; return;
    case 1: width = 704; height = 240; return;
    case 2: width = 352; height = 240; return;
    case 10: width = 704; height = 576; return;
    case 11: width = 704; height = 288; return;
    case 12: width = 352; height = 288; return;
    // Any other code gives 0 x 0, which callers can test for as an unknown size.
    default: width = 0; height = 0; return;
  }
}

void FrameHeader::print() const {
  foundation::diag::Detail("FrameHeader::print ------------------------------\n");
  // size and offset are cast so that they match the %d and %ld conversions.
  foundation::diag::Detail("ch:%d type:0x%02X res:%d ips:%d event:0x%04X frameIdx:%d size:%d offset:%ld\n", ch, type, res,
              ips, event, frameIdx, static_cast<int>(size), static_cast<long>(offset));
  foundation::diag::Detail("time: %s", time().Text(false, true).c_str());
  foundation::diag::Detail("tz:%ld posOffset:%ld\n", static_cast<long>(tz), static_cast<long>(posOffset));
  foundation::diag::Detail("ts:%ld\n", static_cast<long>(ts));
  foundation::diag::Detail("codec:%d\n", codec);
  foundation::diag::Detail("-----------------------------------------------\n");
}

}  // namespace orvanto::stream
