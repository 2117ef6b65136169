/*
 * Builds the SPS and PPS for a picture size into one H264BitStream that all writers share.
 * MakeHeaders checks the size, resets the stream, writes the SPS and then the PPS, and copies the
 * bits out. WriteSps and WritePps write fixed field values in syntax order, using WriteUe and
 * WriteSe for the Exp-Golomb fields. The bits pile up in stream_ across calls. That is why
 * MakeHeaders resets first, and a direct WriteSps call appends to whatever is already there.
 */
#include "codec/ParameterSets.h"

namespace orvanto::codec {

namespace {

constexpr uint32_t kStartCode = 1;
constexpr uint32_t kSpsNalHeader = 0x67;  // nal_ref_idc 3, nal_unit_type 7
constexpr uint32_t kPpsNalHeader = 0x68;  // nal_ref_idc 3, nal_unit_type 8
constexpr uint32_t kProfileBaseline = 66;
constexpr uint32_t kLevel30 = 30;

// How many times v can be halved before it reaches 0, at most 16.
int Halvings(uint32_t v) {
  int count = 0;
  // For example, v = 3 halves to 1 and then 0, giving 2, and v = 0 gives 0.
  while (v > 0 && count < 16) {
    v /= 2;
    ++count;
  }
  return count;
}

bool IsSupportedDimension(int size) {
  // 1920 passes, but 1080 fails because 1080 % 16 is 8, so a 1080-line picture must be given as
  // 1088.
  return size > 0 && size % 16 == 0 && size <= ParameterSets::kMaxDimension;
}

}  // namespace

ParameterSets::ParameterSets() : stream_(std::make_unique<H264BitStream>()) {}

ParameterSets::~ParameterSets() = default;

void ParameterSets::WriteUe(uint32_t v) {
  // The length is 2 * floor(log2(codeword)) + 1, and Halvings(codeword / 2) equals
  // floor(log2(codeword)). For v = 5: codeword 6, 6 / 2 = 3, Halvings 2, giving the 5 bits 00110.
  const uint32_t codeword = v + 1;
  stream_->PutBits(2 * Halvings(codeword / 2) + 1, codeword);
}

void ParameterSets::WriteSe(int32_t v) {
  const uint32_t magnitude = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
  // Positive v maps to the even codeword 2|v| and zero or negative v to the odd codeword 2|v| + 1.
  // For v = 2: codeword 4, Halvings(2) = 2, giving the 5 bits 00100, and v = 0 gives the single
  // bit 1.
  const uint32_t codeword = 2 * magnitude + (v <= 0 ? 1 : 0);
  stream_->PutBits(2 * Halvings(magnitude) + 1, codeword);
}

void ParameterSets::WriteSps(int width, int height) {
  H264BitStream& s = *stream_;
  s.PutBits(32, kStartCode);
  s.PutBits(8, kSpsNalHeader);
  s.PutBits(8, kProfileBaseline);
  s.PutBits(4, 0);  // constraint_set0..3 flags
  s.PutBits(4, 0);  // reserved_zero_4bits
  s.PutBits(8, kLevel30);
  WriteUe(0);  // seq_parameter_set_id
  WriteUe(5);  // log2_max_frame_num_minus4
  WriteUe(0);  // pic_order_cnt_type
  WriteUe(6);  // log2_max_pic_order_cnt_lsb_minus4
  WriteUe(1);  // num_ref_frames
  s.PutBits(1, 0);  // gaps_in_frame_num_value_allowed_flag
  // 1920 gives 119 and 1088 gives 67. The dimensions were checked in MakeHeaders, so the value is
  // never negative.
  WriteUe(static_cast<uint32_t>(width / 16 - 1));   // pic_width_in_mbs_minus1
  WriteUe(static_cast<uint32_t>(height / 16 - 1));  // pic_height_in_map_units_minus1
  s.PutBits(1, 1);  // frame_mbs_only_flag
  s.PutBits(1, 1);  // direct_8x8_inference_flag
  s.PutBits(1, 0);  // frame_cropping_flag
  s.PutBits(1, 0);  // vui_parameters_present_flag
  s.PutTrailingBits();
}

void ParameterSets::WritePps() {
  H264BitStream& s = *stream_;
  s.PutBits(32, kStartCode);
  s.PutBits(8, kPpsNalHeader);
  WriteUe(0);       // pic_parameter_set_id
  WriteUe(0);       // seq_parameter_set_id
  s.PutBits(1, 0);  // entropy_coding_mode_flag: CAVLC
  s.PutBits(1, 0);  // pic_order_present_flag
  WriteUe(0);       // num_slice_groups_minus1
  WriteUe(0);       // num_ref_idx_l0_active_minus1
  WriteUe(0);       // num_ref_idx_l1_active_minus1
  s.PutBits(1, 0);  // weighted_pred_flag
  s.PutBits(2, 0);  // weighted_bipred_idc
  WriteSe(0);       // pic_init_qp_minus26
  WriteSe(0);       // pic_init_qs_minus26
  WriteSe(2);       // chroma_qp_index_offset
  s.PutBits(1, 0);  // deblocking_filter_control_present_flag
  s.PutBits(1, 1);  // constrained_intra_pred_flag
  s.PutBits(1, 0);  // redundant_pic_cnt_present_flag
  s.PutTrailingBits();
}

bool ParameterSets::MakeHeaders(int width, int height, uint8_t* out, int& length) {
  // length is cleared before the check, so a rejected size still reports 0.
  length = 0;
  if (!IsSupportedDimension(width) || !IsSupportedDimension(height)) return false;
  stream_->Reset();
  WriteSps(width, height);
  WritePps();
  stream_->CopyOut(out, length);
  return true;
}

}  // namespace orvanto::codec
