#pragma once
// What libavcodec's H.264 parser reads from a stream's access units without decoding them: each
// picture's place in presentation order (its picture order count, which starts again at every IDR
// picture) and the picture size its sequence parameter set gives. One parser per stream, fed its
// access units in stored order: it keeps the parameter sets it has seen.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

struct AVCodecContext;
struct AVCodecParserContext;

namespace orvanto::media {

class H264Parser {
 public:
  struct Picture {
    int order = 0;  // picture order count: pictures are shown in rising order within a GOP
    int width = 0;  // of the sequence parameter set (0 until one was seen)
    int height = 0;
  };

  H264Parser();
  ~H264Parser();
  H264Parser(const H264Parser&) = delete;
  H264Parser& operator=(const H264Parser&) = delete;

  // One access unit (Annex-B); nothing when it holds no picture the parser understands.
  std::optional<Picture> Parse(std::span<const uint8_t> accessUnit);

 private:
  struct ParserDeleter {
    void operator()(AVCodecParserContext* parser) const;
  };
  struct ContextDeleter {
    void operator()(AVCodecContext* context) const;
  };

  std::unique_ptr<AVCodecParserContext, ParserDeleter> parser_;
  std::unique_ptr<AVCodecContext, ContextDeleter> context_;
  std::vector<uint8_t> padded_;  // the access unit with the zero bytes the parser may read past it
};

}  // namespace orvanto::media
