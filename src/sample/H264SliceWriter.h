#pragma once
// Writes pictures as H.264 slices that decode to exactly the samples given: key frames are IDR
// slices of I_PCM macroblocks; other frames are P slices that skip every macroblock equal to the
// previous picture and send the changed ones as I_PCM. The slices fit the fixed parameter sets of
// ParameterSets (Baseline, 9-bit frame_num, POC type 0 with 10-bit lsb, one reference
// frame, CAVLC, QP 26, deblocking on). At QP 26 the deblocking filter leaves I_PCM and skipped edges
// alone, which keeps the decoded picture exact.

#include <cstdint>
#include <vector>

#include "sample/Picture.h"

namespace orvanto::sample {

class BitWriter;

class H264SliceWriter {
 public:
  // Width and height are positive multiples of 16.
  H264SliceWriter(int width, int height);

  // One Annex-B NAL unit (4-byte start code) holding the picture as one slice. A P frame needs a
  // key frame before it; the first picture is always written as a key frame.
  std::vector<uint8_t> Write(const Picture& picture, bool key);

  // Macroblocks sent as I_PCM by the last Write (all of them for a key frame).
  int LastCodedMacroblocks() const { return lastCoded_; }

 private:
  bool MacroblockChanged(const Picture& picture, int mbX, int mbY) const;
  void PutPcmMacroblock(BitWriter& bits, const Picture& picture, int mbX, int mbY) const;
  void PutSliceHeader(BitWriter& bits, bool key) const;

  int width_;
  int height_;
  Picture reference_;
  uint32_t framesSinceKey_ = 0;
  uint32_t idrPicId_ = 0;
  int lastCoded_ = 0;
};

}  // namespace orvanto::sample
