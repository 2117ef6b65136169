/*
 * Both stored GOP header versions count frames and print through the same gop_hdr helpers that the
 * in-memory header uses.
 */
#include "stream/DBGopHdr.h"

#include "stream/GopHeaderPrint.h"

namespace orvanto::stream {

int v4::DBGopHdr::videoCount() const { return gop_hdr::VideoCount(*this); }
int v4::DBGopHdr::frameCount() const { return gop_hdr::FrameCount(*this); }
// Both versions print under one label, so the log shows no version.
void v4::DBGopHdr::print() const { gop_hdr::Print("DBGopHdr::print", *this); }

int v3::DBGopHdr::videoCount() const { return gop_hdr::VideoCount(*this); }
int v3::DBGopHdr::frameCount() const { return gop_hdr::FrameCount(*this); }
void v3::DBGopHdr::print() const { gop_hdr::Print("DBGopHdr::print", *this); }

}  // namespace orvanto::stream
