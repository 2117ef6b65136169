/*
 * Reads picture order and size from H.264 access units without decoding them. The parser context
 * comes with a codec context that has no codec, which av_parser_parse2 requires. Each Parse copies
 * the unit into a zero-padded buffer and runs the parser once; with complete frames set, that
 * single call yields the whole unit. It then reads the picture type, output number and dimensions
 * the parser left behind.
 */
#include "media/H264Parser.h"

#include <algorithm>
#include <climits>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "media/LibavLog.h"

namespace orvanto::media {

void H264Parser::ParserDeleter::operator()(AVCodecParserContext* parser) const { av_parser_close(parser); }
void H264Parser::ContextDeleter::operator()(AVCodecContext* context) const { avcodec_free_context(&context); }

H264Parser::H264Parser()
    : parser_(av_parser_init(AV_CODEC_ID_H264)), context_(avcodec_alloc_context3(nullptr)) {
  RouteLibavLog();
  if (parser_) {
    parser_->flags |= PARSER_FLAG_COMPLETE_FRAMES;  // each call is one whole access unit
  }
}

H264Parser::~H264Parser() = default;

std::optional<H264Parser::Picture> H264Parser::Parse(std::span<const uint8_t> accessUnit) {
  // The size limit keeps size plus padding, and the int cast, within int.
  if (!parser_ || !context_ || accessUnit.empty() || accessUnit.size() > INT_MAX - AV_INPUT_BUFFER_PADDING_SIZE) {
    return std::nullopt;
  }
  // The parser reads a little past what it is given.
  if (padded_.size() < accessUnit.size() + AV_INPUT_BUFFER_PADDING_SIZE) {
    padded_.resize(accessUnit.size() + AV_INPUT_BUFFER_PADDING_SIZE);
  }
  std::memcpy(padded_.data(), accessUnit.data(), accessUnit.size());
  std::memset(padded_.data() + accessUnit.size(), 0, AV_INPUT_BUFFER_PADDING_SIZE);
  uint8_t* out = nullptr;
  int outSize = 0;
  av_parser_parse2(parser_.get(), context_.get(), &out, &outSize, padded_.data(), static_cast<int>(accessUnit.size()),
                   AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
  // No output, or an unrecognised picture type, gives nothing.
  if (outSize <= 0 || parser_->pict_type == AV_PICTURE_TYPE_NONE) {
    return std::nullopt;
  }
  // Dimensions below zero come out as 0.
  return Picture{parser_->output_picture_number, std::max(parser_->width, 0), std::max(parser_->height, 0)};
}

}  // namespace orvanto::media
