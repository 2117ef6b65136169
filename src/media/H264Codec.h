#pragma once
// One channel's H.264 decoder: libavcodec decodes, swscale writes the picture straight into the
// caller's buffer in the layout given to Initialize(). The same object also undoes the channel's
// IMA ADPCM sound and prepares video chunks for an AVI "h264" stream.
//
// Pictures come out in presentation order. Without B-frames that is one picture per frame, from the
// frame's own call; with B-frames the decoder holds some back until the frames they depend on have
// come, and Drain gives what it still holds at the end of a GOP.

#include <cstdint>
#include <memory>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace orvanto::media {

class H264Codec {
 public:
  // How Decode's bytes are laid out.
  enum VENDOR {
    // 4-byte prefix word, 4-byte watermark (CRC-32 of bytes 8.. little-endian), then Annex-B H.264.
    VENDOR_WATERMARKED = 0,
    // Annex-B H.264 as given.
    VENDOR_PLAIN = 1,
  };

  // DecodeAudio writes at most this many bytes (the frame path's audio buffer).
  static constexpr unsigned int kMaxAudioOutputBytes = 512000;
  // Stuffing writes at most this many bytes (the frame path's scratch buffer).
  static constexpr int kMaxStuffingBytes = 1048576;

  // What one frame handed to the decoder gave.
  enum class Outcome {
    kRefused,  // not taken (damaged, or no decoder): nothing of it will be shown
    kHeld,     // taken; no picture is ready yet (B-frames, or a stream that has not reached a key frame)
    kPicture,  // taken, and a picture was written (with B-frames, not necessarily this frame's)
  };

  H264Codec();
  ~H264Codec();
  H264Codec(const H264Codec&) = delete;
  H264Codec& operator=(const H264Codec&) = delete;

  // Starts a fresh decoder; later pictures are written at width x height, bitsPerPixel 24 (B,G,R)
  // or 32 (B,G,R,X with X = 255), rows `stride` bytes apart. False (and Decode gives null until the
  // next successful call) for any other depth, a size outside 1..8192 or a stride too small for a row.
  bool Initialize(int width, int height, int bitsPerPixel, int stride);

  // Decodes one picture from data[0..length) and converts it into picture (height rows of stride
  // bytes). A picture of another size than the initialised one is scaled to it; width and height
  // are the caller's idea of the size and are not needed. With VENDOR_WATERMARKED and
  // checkWatermark, *watermarkResult (when not null) becomes 1 if the watermark does not match the
  // bytes, else 0. deinterlace blends each pair of rows. Returns the decoded frame (valid until the
  // next call) or null when no picture results.
  AVFrame* Decode(VENDOR vendor, unsigned char* data, unsigned int length, int width, int height,
                  unsigned char* picture, bool checkWatermark, int* watermarkResult, bool deinterlace);
  // Decode, telling a frame the decoder took but holds back from one it refused.
  Outcome DecodeFrame(VENDOR vendor, const unsigned char* data, unsigned int length, unsigned char* picture,
                      bool checkWatermark, int* watermarkResult, bool deinterlace);
  // At the end of a GOP (or before a GOP that does not follow on): the next picture the decoder still
  // holds, written into picture; null when none is left, and the decoder then takes the next GOP.
  // Nothing is drained while every frame taken has given its picture, so a stream without B-frames
  // keeps its reference pictures across GOPs.
  AVFrame* Drain(unsigned char* picture, bool deinterlace);

  // Decodes whole 16-byte IMA ADPCM blocks of input[0..length) into signed 16-bit mono samples;
  // returns the bytes written (at most kMaxAudioOutputBytes; blocks past that are left out).
  int DecodeAudio(unsigned char* input, unsigned int length, unsigned char* output);

  // Copies one frame's Annex-B bytes as an AVI "h264" chunk and returns their count; 0 when
  // inputLength is not in 1..kMaxStuffingBytes.
  int Stuffing(char* output, char* input, int keyFrame, int inputLength);

 private:
  struct CodecContextDeleter {
    void operator()(AVCodecContext* context) const;
  };
  struct FrameDeleter {
    void operator()(AVFrame* frame) const;
  };
  struct PacketDeleter {
    void operator()(AVPacket* packet) const;
  };
  struct ScalerDeleter {
    void operator()(SwsContext* scaler) const;
  };

  bool FillPacket(const unsigned char* bytes, unsigned int length);
  bool SendPacket(const unsigned char* bytes, unsigned int length);
  AVFrame* ReceivePicture(unsigned char* picture, bool deinterlace);
  void EndDrain();
  bool Convert(unsigned char* picture);
  void BlendRowPairs(unsigned char* picture) const;

  std::unique_ptr<AVCodecContext, CodecContextDeleter> decoder_;
  std::unique_ptr<AVPacket, PacketDeleter> packet_;
  std::unique_ptr<AVFrame, FrameDeleter> frame_;
  std::unique_ptr<SwsContext, ScalerDeleter> scaler_;
  int width_ = 0;
  int height_ = 0;
  int bytesPerPixel_ = 0;
  int stride_ = 0;
  int held_ = 0;  // frames taken whose picture has not come out yet
  bool draining_ = false;
};

}  // namespace orvanto::media
