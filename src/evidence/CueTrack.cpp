/*
 * Writes cues as packets of an evidence file's text stream. Create picks the SubRip or mov_text
 * encoder, adds the stream, gives the encoder an ASS script header, opens it and copies its
 * parameters to the stream. Write turns a cue into an ASS event, encodes it into a fixed buffer
 * and hands the packet to the container's interleaving writer. The track holds references to the
 * container and the stream.
 */
#include "evidence/CueTrack.h"

#include <cstring>
#include <vector>

namespace orvanto::evidence {

namespace {

// The encoders take their cues as ASS events and need a script header to read them by.
constexpr char kAssHeader[] =
    "[Script Info]\r\nScriptType: v4.00+\r\nPlayResX: 384\r\nPlayResY: 288\r\n\r\n"
    "[V4+ Styles]\r\n"
    "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, "
    "Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, "
    "MarginV, Encoding\r\n"
    "Style: Default,Arial,16,&Hffffff,&Hffffff,&H0,&H0,0,0,0,0,100,100,0,0,1,1,0,2,10,10,10,0\r\n\r\n"
    "[Events]\r\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\r\n";

// Encoded cues must fit in this many bytes; a larger one fails the encode and Write returns false.
constexpr int kMaxCueBytes = 4096;

// An ASS event line of the text: ReadOrder, Layer, Style, Name, margins, Effect, then the text with its
// line breaks as "\N".
std::string AssEvent(const std::string& text) {
  // The text "A\nB" becomes the event 0,0,Default,,0,0,0,,A\NB.
  std::string event = "0,0,Default,,0,0,0,,";
  for (const char c : text) {
    event += c == '\n' ? std::string("\\N") : std::string(1, c);
  }
  return event;
}

}  // namespace

std::unique_ptr<CueTrack> CueTrack::Create(AVFormatContext& file, ContainerFormat format, const std::string& title,
                                           std::string& error) {
  const AVCodecID id = format == ContainerFormat::kMp4 ? AV_CODEC_ID_MOV_TEXT : AV_CODEC_ID_SUBRIP;
  const AVCodec* codec = avcodec_find_encoder(id);
  CodecContextPtr encoder(codec ? avcodec_alloc_context3(codec) : nullptr);
  AVStream* stream = avformat_new_stream(&file, nullptr);
  if (!encoder || !stream) {
    error = "cannot add a text track";
    return nullptr;
  }
  encoder->time_base = AVRational{1, 1000};
  encoder->subtitle_header = static_cast<uint8_t*>(av_malloc(sizeof kAssHeader));
  if (!encoder->subtitle_header) {
    error = "no memory for the text track";
    return nullptr;
  }
  std::memcpy(encoder->subtitle_header, kAssHeader, sizeof kAssHeader);
  // The copied header keeps its terminating NUL, but the size given excludes it.
  encoder->subtitle_header_size = static_cast<int>(sizeof kAssHeader - 1);
  if (avcodec_open2(encoder.get(), codec, nullptr) < 0 ||
      avcodec_parameters_from_context(stream->codecpar, encoder.get()) < 0) {
    error = "the text encoder cannot start";
    return nullptr;
  }
  stream->time_base = AVRational{1, 1000};
  // Shown unless the person turns it off: the recorder's times are what the file is for.
  stream->disposition |= AV_DISPOSITION_DEFAULT;
  av_dict_set(&stream->metadata, "title", title.c_str(), 0);
  return std::make_unique<CueTrack>(file, *stream, std::move(encoder));
}

CueTrack::CueTrack(AVFormatContext& file, AVStream& stream, CodecContextPtr encoder)
    : file_(file), stream_(stream), encoder_(std::move(encoder)), packet_(av_packet_alloc()) {}

bool CueTrack::Write(const Cue& cue) {
  std::string event = AssEvent(cue.text);
  AVSubtitleRect rect{};
  rect.type = SUBTITLE_ASS;
  rect.ass = event.data();
  AVSubtitleRect* rects[] = {&rect};
  AVSubtitle subtitle{};
  subtitle.num_rects = 1;
  subtitle.rects = rects;
  // Milliseconds: a cue from 5000000 µs to 5040000 µs is shown for 40 ms.
  subtitle.end_display_time = static_cast<uint32_t>((cue.endUs - cue.startUs) / 1000);
  std::vector<uint8_t> bytes(kMaxCueBytes);
  // Returns the number of bytes written, or a negative error; 0 bytes is treated as a failure too.
  const int n = avcodec_encode_subtitle(encoder_.get(), bytes.data(), static_cast<int>(bytes.size()), &subtitle);
  if (n <= 0 || !packet_ || av_new_packet(packet_.get(), n) < 0) {
    return false;
  }
  std::memcpy(packet_->data, bytes.data(), static_cast<size_t>(n));
  packet_->pts = packet_->dts = ToStreamTime(cue.startUs, stream_);
  // Both ends are converted before subtracting, so each packet's end lands on the converted end
  // time.
  packet_->duration = ToStreamTime(cue.endUs, stream_) - packet_->pts;
  packet_->stream_index = stream_.index;
  // The interleaving writer places the cue among the video and sound packets by time.
  return av_interleaved_write_frame(&file_, packet_.get()) == 0;
}

}  // namespace orvanto::evidence
