/*
 * Encodes pictures as H.264 slices that decode to the exact samples. Write decides whether the
 * frame is a key frame, writes the slice header, then walks macroblocks in raster order: a key
 * frame sends every one as I_PCM, while a P frame counts runs of macroblocks equal to the
 * reference as mb_skip_run and sends the rest as I_PCM. After trailing bits, the picture becomes
 * the next reference and the bits are wrapped in one NAL unit. reference_, framesSinceKey_ (source
 * of frame_num and POC) and idrPicId_ carry across calls, so pictures must be written in display
 * order.
 */
#include "sample/H264SliceWriter.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>

#include "sample/BitWriter.h"

namespace orvanto::sample {
namespace {

constexpr uint8_t kIdrNalHeader = 0x65;     // nal_ref_idc 3, IDR slice
constexpr uint8_t kPNalHeader = 0x41;       // nal_ref_idc 2, non-IDR slice (a reference for the next)
constexpr uint32_t kSliceTypeI = 7;         // I, and every slice of the picture is I
constexpr uint32_t kSliceTypeP = 5;         // P, and every slice of the picture is P
constexpr uint32_t kIPcmInISlice = 25;      // mb_type I_PCM
constexpr uint32_t kIPcmInPSlice = 5 + 25;  // intra types follow the five P types
constexpr int kFrameNumBits = 9;            // log2_max_frame_num_minus4 5
constexpr int kPocLsbBits = 10;             // log2_max_pic_order_cnt_lsb_minus4 6
// One I_PCM macroblock: 16x16 luma plus 8x8 of each chroma plane.
constexpr int kPcmBytes = 256 + 64 + 64;

bool RowsEqual(const uint8_t* a, const uint8_t* b, size_t length) { return std::memcmp(a, b, length) == 0; }

}  // namespace

H264SliceWriter::H264SliceWriter(int width, int height) : width_(width), height_(height) {
  // Precondition: whole macroblocks only.
  assert(width > 0 && height > 0 && width % 16 == 0 && height % 16 == 0);
}

std::vector<uint8_t> H264SliceWriter::Write(const Picture& picture, bool key) {
  assert(picture.width == width_ && picture.height == height_);
  // A writer with no reference yet (a default Picture has width 0) must start with a key frame.
  key = key || reference_.width == 0;
  if (key) {
    // frame_num restarts at 0 at each IDR and counts up for following P frames.
    framesSinceKey_ = 0;
  } else {
    ++framesSinceKey_;
  }

  BitWriter bits;
  PutSliceHeader(bits, key);
  lastCoded_ = 0;
  uint32_t skipRun = 0;
  for (int mbY = 0; mbY < height_ / 16; ++mbY) {
    for (int mbX = 0; mbX < width_ / 16; ++mbX) {
      // Unchanged macroblocks in a P slice are only counted; the count is sent before the next
      // coded one.
      if (!key && !MacroblockChanged(picture, mbX, mbY)) {
        ++skipRun;
        continue;
      }
      if (!key) {
        // Every coded macroblock in a P slice is preceded by its skip run, which may be 0.
        bits.PutUe(skipRun);
        skipRun = 0;
      }
      bits.PutUe(key ? kIPcmInISlice : kIPcmInPSlice);
      PutPcmMacroblock(bits, picture, mbX, mbY);
      ++lastCoded_;
    }
  }
  // A run left at the end of the picture must still be sent so the decoder skips those
  // macroblocks.
  if (skipRun > 0) {
    bits.PutUe(skipRun);
  }
  bits.PutTrailingBits();

  if (key) {
    // Bumped after the header used it, so the next IDR picture carries a new id; the mask keeps it
    // to 16 bits.
    idrPicId_ = (idrPicId_ + 1) & 0xFFFF;  // two IDR pictures in a row must differ in idr_pic_id
  }
  reference_ = picture;
  std::vector<uint8_t> nal;
  // Headroom beyond the payload for what AppendNalUnit adds around it.
  nal.reserve(bits.Bytes().size() + bits.Bytes().size() / 64 + 8);
  AppendNalUnit(nal, key ? kIdrNalHeader : kPNalHeader, bits.Bytes());
  return nal;
}

void H264SliceWriter::PutSliceHeader(BitWriter& bits, bool key) const {
  bits.PutUe(0);  // first_mb_in_slice
  bits.PutUe(key ? kSliceTypeI : kSliceTypeP);
  bits.PutUe(0);  // pic_parameter_set_id
  // frame_num wraps at 512; e.g. 513 frames after a key gives 1.
  bits.PutBits(kFrameNumBits, framesSinceKey_ & ((1u << kFrameNumBits) - 1));
  if (key) {
    // idr_pic_id is present only in IDR slices.
    bits.PutUe(idrPicId_);
  }
  // POC lsb is twice the frame count, modulo 1024; e.g. 600 gives 1200 & 1023 = 176.
  bits.PutBits(kPocLsbBits, (2 * framesSinceKey_) & ((1u << kPocLsbBits) - 1));
  if (!key) {
    bits.PutBits(1, 0);  // num_ref_idx_active_override_flag
    bits.PutBits(1, 0);  // ref_pic_list_modification_flag_l0
  }
  if (key) {
    bits.PutBits(1, 0);  // no_output_of_prior_pics_flag
    bits.PutBits(1, 0);  // long_term_reference_flag
  } else {
    bits.PutBits(1, 0);  // adaptive_ref_pic_marking_mode_flag: sliding window
  }
  bits.PutSe(0);  // slice_qp_delta: QP 26 keeps the deblocking filter off I_PCM and skip edges
}

// Any differing byte in the 16 luma rows or the 8 rows of either chroma plane marks the macroblock
// changed.
bool H264SliceWriter::MacroblockChanged(const Picture& picture, int mbX, int mbY) const {
  for (int row = 0; row < 16; ++row) {
    const size_t at = size_t(mbY * 16 + row) * width_ + mbX * 16;
    if (!RowsEqual(&picture.y[at], &reference_.y[at], 16)) {
      return true;
    }
  }
  const int chromaWidth = width_ / 2;
  for (int row = 0; row < 8; ++row) {
    const size_t at = size_t(mbY * 8 + row) * chromaWidth + mbX * 8;
    if (!RowsEqual(&picture.u[at], &reference_.u[at], 8) || !RowsEqual(&picture.v[at], &reference_.v[at], 8)) {
      return true;
    }
  }
  return false;
}

void H264SliceWriter::PutPcmMacroblock(BitWriter& bits, const Picture& picture, int mbX, int mbY) const {
  // PCM samples must begin on a byte boundary.
  bits.AlignWithZeros();  // pcm_alignment_zero_bit
  std::array<uint8_t, kPcmBytes> samples;
  uint8_t* out = samples.data();
  // Samples go luma row by row, then all Cb rows, then all Cr rows, as I_PCM syntax orders them.
  for (int row = 0; row < 16; ++row) {
    out = std::copy_n(&picture.y[size_t(mbY * 16 + row) * width_ + mbX * 16], 16, out);
  }
  const int chromaWidth = width_ / 2;
  for (const auto* plane : {&picture.u, &picture.v}) {
    for (int row = 0; row < 8; ++row) {
      out = std::copy_n(&(*plane)[size_t(mbY * 8 + row) * chromaWidth + mbX * 8], 8, out);
    }
  }
  bits.PutAlignedBytes(samples);
}

}  // namespace orvanto::sample
