// The verbs on a recording whose video has B-frames, each compared picture for picture with ffmpeg's own
// decoding of the stream: every picture, in the order ffmpeg shows them, at the stored time the pairing
// rule gives it (the viewer's presentation is checked in tests/playback).

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include <zlib.h>

#include "support/BFrameRecording.h"
#include "support/CliRun.h"

namespace orvanto::cli {

namespace {

using Json = nlohmann::json;
using test::BFramePicture;
using test::BFrameRecording;
using test::BFrames;

// A picture as the containers can tell it: milliseconds from the first picture, and its CRC.
using Timed = std::pair<int64_t, uint32_t>;

int64_t Us(const BFramePicture& p) { return int64_t{p.sec} * 1000000 + p.usec; }

std::vector<Timed> Expected() {
  std::vector<Timed> timed;
  const auto& pictures = BFrames().Pictures();
  for (const BFramePicture& p : pictures) timed.emplace_back((Us(p) - Us(pictures.front())) / 1000, p.crc);
  return timed;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(BFrameVerbs, DecodeGivesEveryPictureWithItsTime) {
  SKIP_WITHOUT_X264();
  const test::TempDir dir;
  const test::CliResult run = test::RunCli("--json decode " + BFrames().Path() + " --channel 0 --crc", dir.Path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::vector<BFramePicture> decoded;
  for (const std::string& line : Lines(run.out)) {
    const Json r = Json::parse(line);
    decoded.push_back({r["sec"].get<int32_t>(), r["usec"].get<int32_t>(), r["crc"].get<uint32_t>()});
  }
  EXPECT_EQ(decoded, BFrames().Pictures());
}

// The first picture at or after a time: a GOP's first picture, shown first though its frame is not
// the only one decoded before it.
TEST(BFrameVerbs, SnapshotSavesThePictureOfItsTime) {
  SKIP_WITHOUT_X264();
  const test::TempDir dir;
  for (const int k : {0, BFrameRecording::kGop}) {
    const BFramePicture& expected = BFrames().Pictures()[static_cast<size_t>(k)];
    SCOPED_TRACE(k);
    const std::string bmp = dir.File("shot" + std::to_string(k) + ".bmp");
    const test::CliResult run = test::RunCli(
        "--json snapshot " + BFrames().Path() + " --channel 0 --at " + std::to_string(expected.sec) + " " + bmp, dir.Path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Json r = Json::parse(run.out);
    EXPECT_EQ(r["sec"], expected.sec);
    EXPECT_EQ(r["usec"], expected.usec);
    // A 352 x 240 picture saved at its size: the rows bottom-up, unpadded, unscaled.
    const std::string file = test::ReadAll(bmp);
    const size_t rowBytes = size_t{BFrameRecording::kWidth} * 3;
    ASSERT_EQ(file.size(), 54 + rowBytes * BFrameRecording::kHeight);
    uLong crc = crc32(0L, Z_NULL, 0);
    for (int y = BFrameRecording::kHeight - 1; y >= 0; --y) {
      crc = crc32(crc, reinterpret_cast<const Bytef*>(file.data() + 54 + rowBytes * static_cast<size_t>(y)), uInt(rowBytes));
    }
    EXPECT_EQ(static_cast<uint32_t>(crc), expected.crc);
  }
}

// The files keep the stored order for decoding (rising decoding times, none after its own picture's
// time) and show every picture at its time: players drop nothing as late and lose none at the end.
TEST(BFrameVerbs, EvidenceDecodesInStoredOrderAndShowsEveryPictureAtItsTime) {
  SKIP_WITHOUT_X264();
  const test::TempDir dir;
  const BFramePicture& first = BFrames().Pictures().front();
  const BFramePicture& last = BFrames().Pictures().back();
  for (const char* format : {"mkv", "mp4"}) {
    SCOPED_TRACE(format);
    const std::string out = dir.File(std::string("evidence-") + format);
    const test::CliResult run = test::RunCli("evidence " + BFrames().Path() + " --from " + std::to_string(first.sec) +
                                                 " --to " + std::to_string(last.sec) + " " + out + " --format " + format,
                                             dir.Path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string file = out + "/CAM-1_" + "*." + format;

    const test::CliResult packets = test::RunCommand(
        "ffprobe -v error -select_streams v -show_entries packet=pts,dts -of csv=p=0 " + file, dir.Path());
    ASSERT_EQ(packets.exitCode, 0) << packets.err;
    // MKV keeps no decoding times (its blocks are in decoding order): ffprobe tells them where it can.
    int64_t lastDts = INT64_MIN;
    size_t count = 0;
    for (const std::string& line : Lines(packets.out)) {
      int64_t pts = 0, dts = 0;
      const int fields = std::sscanf(line.c_str(), "%ld,%ld", &pts, &dts);
      ASSERT_GE(fields, 1) << line;
      if (fields == 2) {
        EXPECT_GT(dts, lastDts) << line;
        EXPECT_LE(dts, pts) << line;
        lastDts = dts;
      }
      ++count;
    }
    EXPECT_EQ(count, size_t{BFrameRecording::kFrames});

    const std::string raw = dir.File(std::string("pictures-") + format + ".raw");
    const test::CliResult frames = test::RunCommand(
        "ffprobe -v error -select_streams v -show_entries frame=pts -of csv=p=0 " + file + " && ffmpeg -v error -y -i " +
            file + " -map 0:v -sws_flags bilinear -pix_fmt bgr24 -f rawvideo " + raw,
        dir.Path());
    ASSERT_EQ(frames.exitCode, 0) << frames.err;
    const std::string pixels = test::ReadAll(raw);
    const size_t pictureBytes = size_t{BFrameRecording::kWidth} * BFrameRecording::kHeight * 3;
    std::vector<Timed> shown;
    for (const std::string& line : Lines(frames.out)) {
      if (line.empty()) continue;  // a picture's side data ends its section with a line of its own
      const size_t k = shown.size();
      const auto* picture = reinterpret_cast<const Bytef*>(pixels.data() + k * pictureBytes);
      const uint32_t crc = (k + 1) * pictureBytes <= pixels.size() ? uint32_t(crc32(0L, picture, uInt(pictureBytes))) : 0;
      shown.emplace_back(std::stoll(line), crc);
    }
    EXPECT_EQ(shown, Expected());
  }
}

}  // namespace

}  // namespace orvanto::cli
