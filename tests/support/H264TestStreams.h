#pragma once
// H.264 material for the decoder's tests and benchmark: libx264 streams made with the ffmpeg command
// line, split into pictures, and ffmpeg's own decode of them as packed BGR pixels.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace orvanto::test {

inline bool RunFfmpeg(const std::string& arguments) {
  const std::string command = "ffmpeg -hide_banner -nostdin -loglevel error -y " + arguments;
  return std::system(command.c_str()) == 0;
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  const std::string text = test::ReadAll(path);
  return {text.begin(), text.end()};
}

// A baseline-profile Annex-B stream of ffmpeg's test pattern: an IDR every gop pictures, P between, no B.
// extraFilters (",noise=..." and the like) and encoderOptions ("-b:v 2M") make it more like a camera's.
inline std::vector<uint8_t> EncodeTestStream(const test::TempDir& dir, int width, int height, int frames, int gop,
                                             const std::string& extraFilters = "",
                                             const std::string& encoderOptions = "") {
  const std::string path = dir.File("stream.h264");
  const std::string source = "testsrc2=size=" + std::to_string(width) + "x" + std::to_string(height) + ":rate=30";
  const bool encoded = RunFfmpeg("-f lavfi -i '" + source + extraFilters + "' -frames:v " + std::to_string(frames) +
                                 " -pix_fmt yuv420p -c:v libx264 -profile:v baseline -bf 0 -g " + std::to_string(gop) +
                                 " " + encoderOptions + " -f h264 " + path);
  return encoded ? ReadBytes(path) : std::vector<uint8_t>{};
}

// A main-profile stream with B-frames, as cameras with newer encoders send them: libx264 with three
// B-frames between references (as a pyramid, so a picture may be shown two places before its frame),
// an IDR every gop pictures and no other key frame. Written as stream.h264 like EncodeTestStream.
inline std::vector<uint8_t> EncodeBFrameStream(const test::TempDir& dir, int width, int height, int frames, int gop) {
  const std::string path = dir.File("stream.h264");
  const std::string source = "testsrc2=size=" + std::to_string(width) + "x" + std::to_string(height) + ":rate=30";
  const bool encoded = RunFfmpeg("-f lavfi -i '" + source + "' -frames:v " + std::to_string(frames) +
                                 " -pix_fmt yuv420p -c:v libx264 -profile:v main -bf 3 -g " + std::to_string(gop) +
                                 " -keyint_min " + std::to_string(gop) + " -sc_threshold 0 -f h264 " + path);
  return encoded ? ReadBytes(path) : std::vector<uint8_t>{};
}

// ffmpeg's decode of stream.h264 (written by EncodeTestStream) as packed pixels of pixelFormat.
inline std::vector<uint8_t> ReferenceDecode(const test::TempDir& dir, const std::string& pixelFormat) {
  const std::string path = dir.File("reference." + pixelFormat);
  const bool decoded = RunFfmpeg("-i " + dir.File("stream.h264") + " -sws_flags bilinear -pix_fmt " + pixelFormat +
                                 " -f rawvideo " + path);
  return decoded ? ReadBytes(path) : std::vector<uint8_t>{};
}

// Splits an Annex-B stream into pictures: a picture starts at a parameter set, SEI or delimiter that
// follows a slice, or at a slice whose first macroblock is 0 when the picture already has a slice.
inline std::vector<std::span<const uint8_t>> SplitPictures(std::span<const uint8_t> stream) {
  std::vector<size_t> nalStarts;  // offsets of the 00 00 01 start codes
  for (size_t i = 0; i + 3 < stream.size(); ++i) {
    if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1) nalStarts.push_back(i);
  }
  std::vector<std::span<const uint8_t>> pictures;
  size_t pictureStart = 0;
  bool pictureHasSlice = false;
  for (size_t start : nalStarts) {
    const int type = stream[start + 3] & 0x1F;
    const bool slice = type == 1 || type == 5;
    const bool firstMacroblockZero = slice && start + 4 < stream.size() && (stream[start + 4] & 0x80) != 0;
    const bool begins = pictureHasSlice && ((slice && firstMacroblockZero) || (type >= 6 && type <= 9));
    const size_t at = start > 0 && stream[start - 1] == 0 ? start - 1 : start;
    if (begins) {
      pictures.push_back(stream.subspan(pictureStart, at - pictureStart));
      pictureStart = at;
      pictureHasSlice = false;
    }
    pictureHasSlice = pictureHasSlice || slice;
  }
  if (pictureHasSlice) pictures.push_back(stream.subspan(pictureStart));
  return pictures;
}

}  // namespace orvanto::test
