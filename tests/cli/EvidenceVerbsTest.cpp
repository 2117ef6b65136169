// The evidence and verify verbs, checked from outside with ffprobe and ffmpeg: the streams of each file,
// the H.264 given back against what the frame path feeds the decoder, the decoded pictures against the
// decode verb, the times against the stored ones, the forged frames, the sums and the untouched source.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include <zlib.h>

#include "backup/BackupFile.h"
#include "codec/NalUnits.h"
#include "foundation/JsonText.h"
#include "foundation/Sha256.h"
#include "media/ChannelDecoder.h"
#include "media/Watermark.h"
#include "sample/RecorderDisk.h"
#include "stream/GopLayout.h"
#include "support/CliRun.h"
#include "support/DiskImages.h"
#include "support/GeneratedRecording.h"
#include "support/H264TestStreams.h"

namespace orvanto::cli {

namespace {

using Json = nlohmann::json;
using test::GeneratedRecording;
using test::kSampleStart;
using test::SmallRecording;
constexpr int kChannel = test::kSampleChannel;  // CAM-2

// command -v succeeds only when the tool is found on PATH, and both tools are required.
bool HaveFfmpeg() { return std::system("command -v ffmpeg >/dev/null 2>&1 && command -v ffprobe >/dev/null 2>&1") == 0; }

// GTEST_SKIP returns from the test body, so the macro goes first in a test, before any work is
// done.
#define SKIP_WITHOUT_FFMPEG() \
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg and ffprobe are needed"

// Digests are compared instead of raw bytes, so a failure prints two short hex strings rather than
// whole streams.
std::string Sha256Of(std::span<const uint8_t> bytes) {
  foundation::Sha256 digest;
  digest.Update(bytes);
  return digest.HexDigest();
}

// What the decode paths hand libavcodec, recorded instead of decoded.
class RecordingDecoder final : public media::VideoDecoder {
 public:
  // Keeps a reference to the caller's vector, which has to outlive the decoder.
  explicit RecordingDecoder(std::vector<std::vector<uint8_t>>& fed) : fed_(fed) {}
  bool Initialize(int, int, int, int) override { return true; }
  media::H264Codec::Outcome Decode(media::H264Codec::VENDOR vendor, uint8_t* data, uint32_t length, int, int,
                                    uint8_t*, bool, int*, bool) override {
    // H264Codec passes what follows the prefix word and watermark of the watermarked family.
    const uint32_t skip = vendor == media::H264Codec::VENDOR_WATERMARKED ? media::kWatermarkedPrefixBytes : 0;
    // std::min keeps the range start within the buffer when a payload is shorter than the prefix,
    // which gives an empty entry.
    fed_.emplace_back(data + std::min(skip, length), data + length);
    // Reporting a picture on every call lets the path carry on as if decoding had succeeded.
    return media::H264Codec::Outcome::kPicture;
  }
  // Nothing is buffered, so there is never a picture to drain.
  bool Drain(uint8_t*, bool) override { return false; }

 private:
  std::vector<std::vector<uint8_t>>& fed_;
};

// video holds the headers of frames the picture decoder accepted; fed holds each buffer handed to
// the codec.
struct ChannelFrames {
  std::vector<stream::FrameHeader> video;       // in file order
  std::vector<std::vector<uint8_t>> fed;        // the decoder's bytes of each
};

ChannelFrames FramePath(const GeneratedRecording& recording, int channel) {
  ChannelFrames frames;
  // frames is declared before decoder, so the decoder, and with it the RecordingDecoder writing
  // into frames.fed, is destroyed first.
  media::ChannelPictureDecoder decoder(24, true, true, std::make_unique<RecordingDecoder>(frames.fed));
  recording.ForEachFrame(channel, [&](const stream::FrameHeader& h, uint8_t* p) {
    if ((h.type & (stream::kFrameI | stream::kFrameP)) != 0 && decoder.Decode(h, p)) frames.video.push_back(h);
  });
  return frames;
}

// Every NAL unit behind a 4-byte start code: the form in which two streams with the same units compare
// equal whatever start codes they were written with.
std::vector<uint8_t> Normalized(std::span<const uint8_t> stream) {
  std::vector<uint8_t> out;
  // Each unit runs from its header byte to its end, leaving out the start code, so 3-byte and
  // 4-byte start codes, or a container's length prefixes turned back into start codes, all end up
  // as 00 00 00 01.
  for (const codec::NalUnit& unit : codec::FindNalUnits(stream)) {
    out.insert(out.end(), {0, 0, 0, 1});
    out.insert(out.end(), stream.begin() + static_cast<ptrdiff_t>(unit.header), stream.begin() + static_cast<ptrdiff_t>(unit.end));
  }
  return out;
}

// Concatenates the fed buffers in feed order, giving one stream to compare with the extracted
// video.
std::vector<uint8_t> Joined(const std::vector<std::vector<uint8_t>>& units) {
  std::vector<uint8_t> all;
  for (const auto& unit : units) all.insert(all.end(), unit.begin(), unit.end());
  return all;
}

// The seconds are widened to 64 bits before multiplying by 1000000, so the product cannot overflow
// 32 bits.
int64_t TimeUs(const stream::FrameHeader& h) { return int64_t{h.timeSec} * 1000000 + h.timeUsec; }
// Floors toward minus infinity for negative values too: -1500 µs gives -((1500 + 999) / 1000) = -2
// ms, while 1500 µs gives 1.
int64_t FloorMs(int64_t us) { return us >= 0 ? us / 1000 : -((-us + 999) / 1000); }

// UTC with six microsecond digits, the form matched against the manifest's forged list and
// verify's time field; for example, timeSec 0 and timeUsec 5 give 1970-01-01T00:00:00.000005Z.
std::string Iso(const stream::FrameHeader& h) {
  char text[96];
  const time_t t = h.timeSec;
  struct tm f {};
  gmtime_r(&t, &f);
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06dZ", f.tm_year + 1900, f.tm_mon + 1, f.tm_mday,
                f.tm_hour, f.tm_min, f.tm_sec, h.timeUsec);
  return text;
}

// Bounds in milliseconds; the tests treat a cue as covering [startMs, endMs).
struct Cue {
  int64_t startMs = 0;
  int64_t endMs = 0;
  std::string text;
};

// "00:01:02,345" gives ((0 * 60 + 1) * 60 + 2) * 1000 + 345 = 62345. Fields sscanf cannot read
// stay 0.
int64_t SrtMs(const std::string& t) {
  int h = 0, m = 0, s = 0, ms = 0;
  std::sscanf(t.c_str(), "%d:%d:%d,%d", &h, &m, &s, &ms);
  return ((int64_t{h} * 60 + m) * 60 + s) * 1000 + ms;
}

std::vector<Cue> ParseSrt(const std::string& srt) {
  std::vector<Cue> cues;
  std::istringstream in(srt);
  std::string line;
  while (std::getline(in, line)) {
    const size_t arrow = line.find(" --> ");
    // Lines without an arrow, such as cue numbers and blank lines, are skipped; the arrow's 5
    // characters are stepped over below.
    if (arrow == std::string::npos) continue;
    Cue cue{SrtMs(line.substr(0, arrow)), SrtMs(line.substr(arrow + 5)), ""};
    // Text runs up to a blank line, or a lone "\r" when the output uses CRLF endings; several
    // lines are joined with "\n".
    while (std::getline(in, line) && !line.empty() && line != "\r") {
      cue.text += (cue.text.empty() ? "" : "\n") + line;
    }
    cues.push_back(cue);
  }
  return cues;
}

// One export of a generated recording into its own folder, with the tools' views of the result.
class Export {
 public:
  Export(const GeneratedRecording& recording, const std::string& format, const std::string& extra = "")
      : recording_(recording), format_(format) {
    // From 60 s before the sample start to 600 s after it, so the whole small recording falls
    // inside the range; extra is appended to the arguments.
    run = test::RunCli("--json evidence " + recording.Path() + " --from " + std::to_string(kSampleStart - 60) +
                           " --to " + std::to_string(kSampleStart + 600) + " " + Dir() + " --format " + format + " " +
                           extra,
                       recording.Dir().Path());
    // Parsing with exceptions off gives a discarded value when the manifest is missing, so a
    // failed export does not throw here, and tests check run.exitCode first.
    manifest = Json::parse(test::ReadAll(Dir() + "/manifest.json"), nullptr, false);
  }

  // One folder per format, so a test that exports mkv and mp4 from the same recording keeps them
  // apart.
  std::string Dir() const { return recording_.Dir().File("out-" + format_); }
  // The file of a channel, from the manifest.
  std::string File(int channel) const {
    for (const Json& file : manifest["files"]) {
      // Channel index 0 is CAM-1. An empty string comes back when the manifest lists no file for
      // the channel.
      if (file["channel"] == "CAM-" + std::to_string(channel + 1)) return Dir() + "/" + file["name"].get<std::string>();
    }
    return {};
  }
  Json FileEntry(int channel) const {
    for (const Json& file : manifest["files"]) {
      if (file["channel"] == "CAM-" + std::to_string(channel + 1)) return file;
    }
    return {};
  }
  // Commands run in the recording's folder.
  test::CliResult Shell(const std::string& command) const { return test::RunCommand(command, recording_.Dir().Path()); }

  std::vector<uint8_t> ExtractedVideo(int channel) const {
    // -c copy writes the stream out as raw H.264 without re-encoding, so the bytes are the
    // container's own.
    const test::CliResult r = Shell("ffmpeg -v error -i " + File(channel) + " -map 0:v -c copy -f h264 -");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return {r.out.begin(), r.out.end()};
  }
  std::vector<int64_t> VideoPtsMs(int channel) const {
    // One packet time per line. The tests compare these values with FloorMs of each frame's offset
    // from the first frame.
    const test::CliResult r = Shell("ffprobe -v error -select_streams v -show_entries packet=pts -of csv=p=0 " + File(channel));
    std::vector<int64_t> pts;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) pts.push_back(std::stoll(line));
    return pts;
  }
  std::vector<Cue> Cues(int channel) const {
    // Converts the text stream to SRT for ParseSrt.
    const test::CliResult r = Shell("ffmpeg -v error -i " + File(channel) + " -map 0:s -f srt -");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return ParseSrt(r.out);
  }
  Json Probe(int channel) const {
    const test::CliResult r = Shell("ffprobe -v error -show_streams -show_format -of json " + File(channel));
    // A non-throwing parse, as in the constructor.
    return Json::parse(r.out, nullptr, false);
  }

  test::CliResult run;
  Json manifest;

 private:
  const GeneratedRecording& recording_;
  std::string format_;
};

std::string FileDigest(const std::string& path) {
  // value_or turns a missing file into a plain string, so comparisons need no optional handling.
  return foundation::Sha256OfFile(path).value_or("unreadable");
}

TEST(EvidenceVerb, FilesHoldTheExpectedStreamsAndTheSumsHold) {
  SKIP_WITHOUT_FFMPEG();
  const struct {
    int codec;
    const char* format;
    const char* sound;
    int rate;
    const char* text;
  } cases[] = {{5, "mkv", "pcm_s16le", 16000, "subrip"},
               {2, "mkv", "pcm_s16le", 8000, "subrip"},
               {5, "mp4", "aac", 16000, "mov_text"},
               {2, "mp4", "aac", 8000, "mov_text"}};
  // Cases for codecs 5 and 2, each exported as mkv with PCM sound and SubRip text, and as mp4 with
  // AAC and mov_text.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "codec " << c.codec << ", " << c.format);
    GeneratedRecording recording(SmallRecording(c.codec));
    // The source's digest before the export, compared at the end to show the export left it
    // untouched.
    const std::string before = FileDigest(recording.Path());
    const Export exported(recording, c.format);
    ASSERT_EQ(exported.run.exitCode, 0) << exported.run.err;
    // One file for each of the small recording's two channels.
    ASSERT_EQ(exported.manifest["files"].size(), 2u);
    for (const int ch : {0, 1}) {
      const Json probe = exported.Probe(ch);
      // Exactly three streams, in the order video, sound, text.
      ASSERT_EQ(probe["streams"].size(), 3u);
      EXPECT_EQ(probe["streams"][0]["codec_name"], "h264");
      EXPECT_EQ(probe["streams"][0]["width"], 352);
      EXPECT_EQ(probe["streams"][1]["codec_name"], c.sound);
      // ffprobe prints sample_rate as a string, hence to_string.
      EXPECT_EQ(probe["streams"][1]["sample_rate"], std::to_string(c.rate));
      EXPECT_EQ(probe["streams"][2]["codec_name"], c.text);
      EXPECT_EQ(probe["streams"][2]["disposition"]["default"], 1) << "players show the recorder's times unasked";
      // Every picture plays, the last one too.
      const test::CliResult counted = exported.Shell("ffprobe -v error -count_frames -select_streams v -show_entries "
                                                     "stream=nb_read_frames -of csv=p=0 " + exported.File(ch));
      EXPECT_EQ(std::stoi(counted.out), exported.FileEntry(ch)["frames"].get<int>());
      Json tags = probe["format"]["tags"];
      // Tag keys are lowercased, so the checks do not depend on the case each container stores
      // them in.
      std::map<std::string, std::string> lower;
      for (auto& [key, value] : tags.items()) {
        std::string k = key;
        std::transform(k.begin(), k.end(), k.begin(), ::tolower);
        lower[k] = value.get<std::string>();
      }
      EXPECT_EQ(lower["channel"], "CAM-" + std::to_string(ch + 1));
      EXPECT_EQ(lower["creation_time"], exported.FileEntry(ch)["first"]);
      EXPECT_EQ(lower["orvanto_version"], "1.3.1");
      EXPECT_NE(lower["source"].find(recording.Path()), std::string::npos);
    }
    // libav's own log lines carry " @ 0x" with a context address; the export keeps them out of its
    // standard error.
    EXPECT_EQ(exported.run.err.find(" @ 0x"), std::string::npos) << "libav's own lines: " << exported.run.err;
    const test::CliResult sums = exported.Shell("cd " + exported.Dir() + " && sha256sum -c SHA256SUMS");
    EXPECT_EQ(sums.exitCode, 0) << sums.out << sums.err;
    // The manifest is among the summed files, so it is covered by the check as well.
    EXPECT_NE(sums.out.find("manifest.json: OK"), std::string::npos);
    EXPECT_EQ(FileDigest(recording.Path()), before) << "the source must stay as it was";
  }
}

TEST(EvidenceVerb, TheVideoGivesBackEveryNalUnitTheFramePathFeedsTheDecoder) {
  SKIP_WITHOUT_FFMPEG();
  for (const int codec : {5, 2}) {
    GeneratedRecording recording(SmallRecording(codec));
    const ChannelFrames path = FramePath(recording, kChannel);
    // Sixty buffers reach the decoder for the channel.
    ASSERT_EQ(path.fed.size(), 60u);
    for (const char* format : {"mkv", "mp4"}) {
      SCOPED_TRACE(testing::Message() << "codec " << codec << ", " << format);
      const Export exported(recording, format);
      ASSERT_EQ(exported.run.exitCode, 0) << exported.run.err;
      const std::vector<uint8_t> back = exported.ExtractedVideo(kChannel);
      // Both sides are normalized because the container may write a different start-code form than
      // the source; only the units have to match.
      EXPECT_EQ(Sha256Of(Normalized(back)), Sha256Of(Normalized(Joined(path.fed))));
      // The manifest counts the same sixty frames.
      EXPECT_EQ(exported.FileEntry(kChannel)["frames"], 60);
    }
  }
}

// Where the stored stream writes its start codes as the containers' readers do (a libx264 stream), the
// bytes come back as they were.
TEST(EvidenceVerb, AnX264StreamComesBackByteForByte) {
  SKIP_WITHOUT_FFMPEG();
  test::TempDir dir;
  const std::string h264 = dir.File("x264.h264");
  // Sixty baseline frames with no B-frames and a GOP of 30, encoded with libx264; without it the
  // test skips.
  if (test::RunCommand("ffmpeg -v error -f lavfi -i testsrc2=size=352x240:rate=30 -frames:v 60 -c:v libx264 "
                       "-profile:v baseline -bf 0 -g 30 -f h264 " + h264, dir.Path()).exitCode != 0) {
    GTEST_SKIP() << "ffmpeg without libx264";
  }
  sample::SampleOptions options = SmallRecording(2);
  // The recording's video is taken from this stream instead of the generator's own.
  options.fromH264 = h264;
  GeneratedRecording recording(options);
  const ChannelFrames path = FramePath(recording, kChannel);
  ASSERT_FALSE(path.fed.empty());
  for (const char* format : {"mkv", "mp4"}) {
    SCOPED_TRACE(format);
    const Export exported(recording, format);
    ASSERT_EQ(exported.run.exitCode, 0) << exported.run.err;
    // No normalization here: the extracted bytes must equal the fed bytes exactly.
    EXPECT_EQ(Sha256Of(exported.ExtractedVideo(kChannel)), Sha256Of(Joined(path.fed)));
  }
}

TEST(EvidenceVerb, PicturesDecodeAsTheDecodeVerbDecodesThem) {
  SKIP_WITHOUT_FFMPEG();
  for (const int codec : {5, 2}) {
    SCOPED_TRACE(testing::Message() << "codec " << codec);
    sample::SampleOptions options = SmallRecording(codec);
    // Forged frames are mixed into the codec 2 recording, so the comparison covers them too.
    options.forgeEvery = codec == 2 ? 7 : 0;
    GeneratedRecording recording(options);
    const Export exported(recording, "mkv");
    ASSERT_EQ(exported.run.exitCode, 0) << exported.run.err;
    // --channel 1 is kChannel; --crc gives each decoded picture's CRC as one JSON record.
    const test::CliResult decode =
        test::RunCli("--json decode " + recording.Path() + " --channel 1 --crc", recording.Dir().Path());
    ASSERT_EQ(decode.exitCode, 0) << decode.err;
    std::vector<uint32_t> expected;
    std::istringstream lines(decode.out);
    for (std::string line; std::getline(lines, line);) expected.push_back(Json::parse(line)["crc"].get<uint32_t>());
    const std::string raw = recording.Dir().File("pictures.raw");
    // bgr24 raw frames with bilinear scaling and passthrough timing, so each decoded picture is
    // written once, with no duplicates or drops.
    const test::CliResult pictures = exported.Shell("ffmpeg -v error -i " + exported.File(kChannel) +
                                                    " -map 0:v -fps_mode passthrough -sws_flags bilinear "
                                                    "-pix_fmt bgr24 -f rawvideo " + raw);
    ASSERT_EQ(pictures.exitCode, 0) << pictures.err;
    const std::string bytes = test::ReadAll(raw);
    // 352 * 240 * 3 = 253440 bytes for one bgr24 picture.
    const size_t pictureBytes = 352 * 240 * 3;
    // Exactly one raw picture for each picture the decode verb reported.
    ASSERT_EQ(bytes.size(), expected.size() * pictureBytes);
    for (size_t i = 0; i < expected.size(); ++i) {
      // zlib's crc32 of each raw picture must equal the CRC the decode verb printed for that
      // picture.
      const auto crc = static_cast<uint32_t>(
          crc32(0L, reinterpret_cast<const Bytef*>(bytes.data() + i * pictureBytes), static_cast<uInt>(pictureBytes)));
      EXPECT_EQ(crc, expected[i]) << "picture " << i;
    }
  }
}

// Video and text times are the stored times from the first frame on, in milliseconds; the gap stays.
TEST(EvidenceVerb, TimesAreTheStoredOnesAndAGapStaysAGap) {
  SKIP_WITHOUT_FFMPEG();
  // UTC, so the DateTime text below is comparable with the cue text.
  test::ScopedTimeZone utc("UTC");
  sample::SampleOptions options = SmallRecording(5);
  // Four seconds of recording, a 7-second gap, then more recording, with events turned on.
  options.seconds = 4;
  options.gapSeconds = 7;
  options.events = true;
  GeneratedRecording recording(options);
  const ChannelFrames path = FramePath(recording, kChannel);
  for (const char* format : {"mkv", "mp4"}) {
    SCOPED_TRACE(format);
    const Export exported(recording, format);
    ASSERT_EQ(exported.run.exitCode, 0) << exported.run.err;
    const std::vector<int64_t> pts = exported.VideoPtsMs(kChannel);
    // One packet for each frame the frame path accepted.
    ASSERT_EQ(pts.size(), path.video.size());
    const int64_t origin = TimeUs(path.video.front());
    for (size_t i = 0; i < pts.size(); ++i) {
      // A frame 33366 µs after the first gives 33 ms.
      EXPECT_EQ(pts[i], FloorMs(TimeUs(path.video[i]) - origin)) << "frame " << i;
    }
    const Json gaps = exported.FileEntry(kChannel)["gaps"];
    ASSERT_EQ(gaps.size(), 1u);
    // The manifest reports the single gap's length in seconds.
    EXPECT_NEAR(gaps[0]["seconds"].get<double>(), 7.033, 0.001);
    // Every frame lies in a cue that shows its second and its label; no cue covers the gap.
    const std::vector<Cue> cues = exported.Cues(kChannel);
    for (size_t i = 0; i < pts.size(); ++i) {
      // A frame lies in a cue when startMs <= pts < endMs.
      const auto cue = std::find_if(cues.begin(), cues.end(), [&](const Cue& c) { return c.startMs <= pts[i] && pts[i] < c.endMs; });
      ASSERT_NE(cue, cues.end()) << "frame " << i;
      const foundation::DateTime t(path.video[i].timeSec, 0);
      // Only the first 19 characters are compared, so whatever the cue adds after them does not
      // matter.
      EXPECT_EQ(cue->text.substr(0, 19), t.Text(false).substr(0, 19)) << "frame " << i;
    }
    // gapStart points at the last picture before the first jump of more than 1000 ms.
    const auto gapStart = std::adjacent_find(pts.begin(), pts.end(), [](int64_t a, int64_t b) { return b - a > 1000; });
    ASSERT_NE(gapStart, pts.end());
    for (const Cue& c : cues) {
      // Every cue ends at most 34 ms after the last picture before the gap, or starts no earlier
      // than the first picture after it.
      EXPECT_TRUE(c.endMs <= *gapStart + 34 || c.startMs >= *(gapStart + 1)) << c.text;
    }
  }
}

// The forged frames, as the decode verb's watermark test finds them, are the manifest's list and the
// frames the text marks "Forged", in both containers.
TEST(EvidenceVerb, ForgedFramesAreListedInTheManifestAndMarkedInTheText) {
  SKIP_WITHOUT_FFMPEG();
  sample::SampleOptions options = SmallRecording(2);
  // Every fifth frame is forged.
  options.forgeEvery = 5;
  GeneratedRecording recording(options);
  const test::CliResult decode = test::RunCli("--json decode " + recording.Path() + " --channel 1 --crc", recording.Dir().Path());
  ASSERT_EQ(decode.exitCode, 0) << decode.err;
  std::vector<std::string> forged;
  std::istringstream lines(decode.out);
  for (std::string line; std::getline(lines, line);) {
    const Json r = Json::parse(line);
    stream::FrameHeader h;
    h.timeSec = r["sec"];
    h.timeUsec = r["usec"];
    // The times are written with Iso, the same form the manifest's forged list uses.
    if (r["forged"] == 1) forged.push_back(Iso(h));
  }
  // Twelve forged frames in the decode verb's output.
  ASSERT_EQ(forged.size(), 12u);
  const ChannelFrames path = FramePath(recording, kChannel);
  for (const char* format : {"mkv", "mp4"}) {
    SCOPED_TRACE(format);
    const Export exported(recording, format);
    ASSERT_EQ(exported.run.exitCode, 0) << exported.run.err;
    EXPECT_EQ(exported.FileEntry(kChannel)["forged"].get<std::vector<std::string>>(), forged);
    const std::vector<int64_t> pts = exported.VideoPtsMs(kChannel);
    const std::vector<Cue> cues = exported.Cues(kChannel);
    std::vector<std::string> marked;
    for (size_t i = 0; i < pts.size(); ++i) {
      for (const Cue& c : cues) {
        // A frame is marked when a cue covering its time contains "Forged"; its time comes from
        // the frame path's header at the same index.
        if (c.startMs <= pts[i] && pts[i] < c.endMs && c.text.find("Forged") != std::string::npos) marked.push_back(Iso(path.video[i]));
      }
    }
    EXPECT_EQ(marked, forged);
  }
}

TEST(EvidenceVerb, ADamagedGopIsReportedAndEverythingElseExported) {
  SKIP_WITHOUT_FFMPEG();
  sample::SampleOptions options = SmallRecording(5);
  // Three seconds, which gives the six GOPs the list below has.
  options.seconds = 3;
  GeneratedRecording recording(options);
  backup::BackupFile file;
  std::vector<stream::v4::DBGopHdr> list;
  ASSERT_EQ(file.open(recording.Path()), 0);
  ASSERT_EQ(file.gopHdrList(list), 6);
  file.close();
  // The damage is limited to this one GOP of kChannel.
  const auto& spoilt = list[3];  // channel 1's second GOP
  ASSERT_EQ(spoilt.ch, kChannel);
  {
    // Frame 2's size reaches past the image.
    std::fstream bytes(recording.Path(), std::ios::in | std::ios::out | std::ios::binary);
    // Seeks past the GOP header and two frame slots to frame 2's size field.
    bytes.seekp(spoilt.offset + stream::gop_layout::kV4HeaderSize + 2 * stream::gop_layout::kV4SlotSize + 8);
    const uint32_t huge = 0x40000000;
    bytes.write(reinterpret_cast<const char*>(&huge), sizeof huge);
  }
  const Export exported(recording, "mkv");
  ASSERT_EQ(exported.run.exitCode, 0) << exported.run.err;
  const Json damaged = exported.manifest["damagedGops"];
  ASSERT_EQ(damaged.size(), 1u);
  EXPECT_EQ(damaged[0]["channel"], "CAM-2");
  // The damaged GOP is identified by its offset in the file.
  EXPECT_EQ(damaged[0]["offset"], spoilt.offset);
  EXPECT_EQ(damaged[0]["reason"], "frame 2 lies outside the GOP's image");
  // Channel 0, untouched, keeps all 90 of its frames.
  EXPECT_EQ(exported.FileEntry(0)["frames"], 90);
  EXPECT_EQ(exported.FileEntry(kChannel)["frames"], 60);
  EXPECT_EQ(exported.VideoPtsMs(kChannel).size(), 60u);
  // The sums still hold, so a damaged GOP does not stop the export from finishing.
  EXPECT_EQ(exported.Shell("cd " + exported.Dir() + " && sha256sum -c SHA256SUMS").exitCode, 0);
}

TEST(EvidenceVerb, DatPairsAndDiskImagesExportTheirRange) {
  test::TempDir dir;
  sample::SampleOptions options = SmallRecording(2);
  options.start = kSampleStart;
  options.seconds = 4;
  sample::SampleSummary summary;
  std::string error;
  // A version 3 pair whose .dat is 0000-00000000.dat.
  ASSERT_TRUE(sample::WriteDatPair(dir.Path().string(), 3, options, summary, error)) << error;
  sample::DiskImageOptions disk;
  disk.groups = 2;
  // A disk image of the same recording, which the cases show as version 4.
  ASSERT_TRUE(sample::WriteDiskImage(dir.File("disk.img"), disk, options, summary, error)) << error;
  const struct {
    std::string source;
    const char* kind;
    int version;
    const char* places;
  } cases[] = {{dir.File("0000-00000000.dat"), ".dat pair", 3, "blocks"}, {dir.File("disk.img"), "disk", 4, "blockGroups"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    const std::string out = dir.File("out-" + std::to_string(c.version));
    const std::string before = FileDigest(c.source);
    // One second of the range, and --channels 2 (CAM-2, numbered from 1).
    const test::CliResult run = test::RunCli("evidence " + c.source + " --from " + std::to_string(kSampleStart + 1) +
                                                 " --to " + std::to_string(kSampleStart + 2) + " --channels 2 " + out,
                                             dir.Path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Json manifest = Json::parse(test::ReadAll(out + "/manifest.json"));
    EXPECT_EQ(manifest["source"]["kind"], c.kind);
    EXPECT_EQ(manifest["source"]["databaseVersion"], c.version);
    // The pair reports its locations under "blocks", the disk under "blockGroups".
    EXPECT_FALSE(manifest["source"][c.places].empty());
    ASSERT_EQ(manifest["files"].size(), 1u);
    EXPECT_EQ(manifest["files"][0]["channel"], "CAM-2");
    EXPECT_EQ(manifest["files"][0]["frames"], 60);
    EXPECT_EQ(FileDigest(c.source), before);
  }
}

// The containers take the picture size from the stream's own parameter sets, whatever the recorder's
// header says; the sound starts with the first picture whose sound it is (a frame carries the sound up
// to its end), as in the AVI export.
TEST(EvidenceVerb, TheStreamGivesThePictureSizeAndSoundStartsWithItsPicture) {
  SKIP_WITHOUT_FFMPEG();
  test::TempDir dir;
  // EncodeTestStream returns an empty string when it could not encode, and the test then skips.
  if (test::EncodeTestStream(dir, 704, 480, 60, 30).empty()) {
    GTEST_SKIP() << "ffmpeg without libx264";
  }
  sample::SampleOptions options = SmallRecording(2);  // the header says 352 x 240
  // The stream.h264 that EncodeTestStream wrote into dir.
  options.fromH264 = dir.File("stream.h264");
  GeneratedRecording recording(options);
  const Export exported(recording, "mkv");
  ASSERT_EQ(exported.run.exitCode, 0) << exported.run.err;
  const Json probe = exported.Probe(kChannel);
  // The containers report the stream's 704 x 480, not the header's 352 x 240.
  EXPECT_EQ(probe["streams"][0]["width"], 704);
  EXPECT_EQ(probe["streams"][0]["height"], 480);
  // The sound starts within 0.01 s of the first picture.
  EXPECT_LT(std::stod(probe["streams"][1]["start_time"].get<std::string>()), 0.01);
}

// Sound across two block groups of a disk: each group's own, from a G.726 decoder started afresh.
TEST(EvidenceVerb, SoundAcrossBlockGroupsIsEachGroupsOwn) {
  SKIP_WITHOUT_FFMPEG();
  test::TempDir dir;
  sample::SampleOptions options = SmallRecording(5);
  options.start = kSampleStart;
  sample::DiskImageOptions disk;
  disk.groups = 2;
  sample::SampleSummary summary;
  std::string error;
  ASSERT_TRUE(sample::WriteDiskImage(dir.File("disk.img"), disk, options, summary, error)) << error;
  const std::string out = dir.File("out");
  // A whole day from the start, so the range covers both groups.
  const test::CliResult run = test::RunCli("evidence " + dir.File("disk.img") + " --from " + std::to_string(kSampleStart) +
                                               " --to " + std::to_string(kSampleStart + 86400) + " --channels 2 " + out,
                                           dir.Path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Json manifest = Json::parse(test::ReadAll(out + "/manifest.json"));
  ASSERT_EQ(manifest["files"].size(), 1u);
  // 120 frames across the two groups.
  EXPECT_EQ(manifest["files"][0]["frames"], 120);
  const test::CliResult pcm =
      test::RunCommand("ffmpeg -v error -i " + out + "/" + manifest["files"][0]["name"].get<std::string>() +
                           " -map 0:a -f s16le -", dir.Path());
  ASSERT_EQ(pcm.exitCode, 0) << pcm.err;
  const size_t half = pcm.out.size() / 2;
  ASSERT_GT(half, 0u);
  // The two halves of the PCM are equal only when the second group's sound is decoded as the first
  // group's was, from a decoder started afresh.
  EXPECT_EQ(pcm.out.substr(half), pcm.out.substr(0, half));
}

// An export that writes no file fails with the reason; one that writes some names every asked camera
// without a file, and why.
TEST(EvidenceVerb, NothingToExportFailsAndCamerasWithoutAFileAreListed) {
  sample::SampleOptions options = SmallRecording(5);  // CAM-1 and CAM-2 of a 4-camera recorder
  options.seconds = 4;
  // A 60-second gap follows the four seconds.
  options.gapSeconds = 60;
  GeneratedRecording recording(options);
  const std::string path = recording.Path();
  // Builds " --from X --to Y " with spaces on both sides, so it can be pasted between other
  // arguments.
  const auto range = [](int32_t from, int32_t to) {
    return " --from " + std::to_string(from) + " --to " + std::to_string(to) + " ";
  };
  const struct {
    const char* name;
    std::string args;
    std::string says;
  } empty[] = {
      {"no recording in the range", range(kSampleStart + 7200, kSampleStart + 7300),
       "CAM-1, CAM-2, CAM-3, CAM-4: no frames in the range"},
      {"a range inside the gap", range(kSampleStart + 10, kSampleStart + 40), "CAM-1, CAM-2, CAM-3, CAM-4: no frames"},
      {"a camera the source does not have", range(kSampleStart, kSampleStart + 100) + "--channels 9 ",
       "CAM-9: the source has 4 cameras"},
  };
  int n = 0;
  for (const auto& c : empty) {
    SCOPED_TRACE(c.name);
    const std::string out = recording.Dir().File("empty" + std::to_string(n++));
    const test::CliResult run = test::RunCli("evidence " + path + c.args + out, recording.Dir().Path());
    // Each empty case exits 1 and writes no manifest.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("nothing to export, no file was written"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(out + "/manifest.json"));
  }

  const std::string out = recording.Dir().File("some");
  const test::CliResult run =
      test::RunCli("evidence " + path + range(kSampleStart, kSampleStart + 100) + "--channels 2-3,9 " + out,
                   recording.Dir().Path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Json manifest = Json::parse(test::ReadAll(out + "/manifest.json"));
  // Only CAM-2 gets a file; the other two are listed with their reasons.
  ASSERT_EQ(manifest["files"].size(), 1u);
  EXPECT_EQ(manifest["channelsWithoutFile"],
            Json::parse(R"([{"channel": "CAM-3", "videoFrames": 0, "reason": "no frames in the range"},
                            {"channel": "CAM-9", "videoFrames": 0, "reason": "the source has 4 cameras"}])"));
}

TEST(EvidenceVerb, RefusesAnEarlierExportsFolderAndBadArguments) {
  GeneratedRecording recording(SmallRecording(5));
  const std::string range = " --from " + std::to_string(kSampleStart) + " --to " + std::to_string(kSampleStart + 5) + " ";
  const std::string out = recording.Dir().File("out");
  ASSERT_EQ(test::RunCli("evidence " + recording.Path() + range + out, recording.Dir().Path()).exitCode, 0);
  const std::string sums = test::ReadAll(out + "/SHA256SUMS");
  // The same folder a second time is refused, and the first export's sums are left as they were.
  const test::CliResult again = test::RunCli("evidence " + recording.Path() + range + out, recording.Dir().Path());
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_NE(again.err.find("holds an earlier export"), std::string::npos) << again.err;
  EXPECT_EQ(test::ReadAll(out + "/SHA256SUMS"), sums);

  // The same range again gives the same files.
  const std::string other = recording.Dir().File("other");
  ASSERT_EQ(test::RunCli("evidence " + recording.Path() + range + other, recording.Dir().Path()).exitCode, 0);
  // Keeps the sums text up to the line naming manifest.json, so only the exported files' lines are
  // compared.
  const auto channelLines = [](const std::string& text) { return text.substr(0, text.rfind('\n', text.find("manifest.json")) + 1); };
  EXPECT_EQ(channelLines(sums), channelLines(test::ReadAll(other + "/SHA256SUMS")));

  const struct {
    std::string args;
    int exitCode;
  } bad[] = {{"evidence " + recording.Path() + range + out + "-c --channels 0", 2},
             {"evidence " + recording.Path() + range + out + "-c --channels 3-1", 2},
             {"evidence " + recording.Path() + " --from yesterday --to 5 " + out + "-t", 2},
             {"evidence " + recording.Path() + " --from 10 --to 5 " + out + "-r", 1},
             {"evidence " + recording.Dir().File("missing.backupdb") + range + out + "-m", 1}};
  for (const auto& c : bad) {
    EXPECT_EQ(test::RunCli(c.args, recording.Dir().Path()).exitCode, c.exitCode) << c.args;
  }
}

TEST(VerifyVerb, ExitsByTheWatermarksAndNamesEveryForgedFrame) {
  for (const int forgeEvery : {0, 4}) {
    SCOPED_TRACE(testing::Message() << "forge every " << forgeEvery);
    sample::SampleOptions options = SmallRecording(2);
    options.forgeEvery = forgeEvery;
    GeneratedRecording recording(options);
    const test::CliResult run = test::RunCli("--json verify " + recording.Path(), recording.Dir().Path());
    // Exit 1 when any frame is forged.
    EXPECT_EQ(run.exitCode, forgeEvery == 0 ? 0 : 1) << run.err;
    std::vector<Json> channels, forged;
    Json verdict;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
      const Json r = Json::parse(line);
      if (r.contains("channel")) channels.push_back(r);
      // The per-frame records carry forged as a string naming the camera; the per-channel records
      // carry it as a number.
      if (r.contains("forged") && r["forged"].is_string()) forged.push_back(r);
      if (r.contains("verdict")) verdict = r;
    }
    ASSERT_EQ(channels.size(), 2u);
    for (const Json& c : channels) {
      EXPECT_EQ(c["frames"], 60);
      EXPECT_EQ(c["watermarked"], 60);
      // With every fourth frame forged, 15 of each channel's 60 frames.
      EXPECT_EQ(c["forged"], forgeEvery == 0 ? 0 : 15);
    }
    // 15 forged frames on each of the two channels.
    EXPECT_EQ(forged.size(), forgeEvery == 0 ? 0u : 30u);
    EXPECT_EQ(verdict["verdict"], forgeEvery == 0 ? "holds" : "fails");
    // Each forged record points at its frame's payload in the file.
    std::map<std::string, std::string> payloads;
    for (const int ch : {0, 1}) {
      recording.ForEachFrame(ch, [&](const stream::FrameHeader& h, uint8_t* p) {
        // Keyed by time and camera, in the same form as a forged record's time and forged fields.
        payloads[Iso(h) + "/CAM-" + std::to_string(ch + 1)] = std::string(reinterpret_cast<const char*>(p), h.size);
      });
    }
    const std::string file = test::ReadAll(recording.Path());
    for (const Json& f : forged) {
      const std::string& payload = payloads[f["time"].get<std::string>() + "/" + f["forged"].get<std::string>()];
      ASSERT_FALSE(payload.empty()) << f;
      // The record's offset points at the frame's payload bytes in the file.
      EXPECT_EQ(file.substr(f["offset"].get<size_t>(), payload.size()), payload) << f;
    }
  }
  const test::TempDir dir;
  // A missing source exits 2.
  EXPECT_EQ(test::RunCli("verify " + dir.File("missing.backupdb"), dir.Path()).exitCode, 2);
}

// Names are bytes: a source whose path is not UTF-8 is exported and reported, its path escaped (%XX) in
// the JSON and kept exactly in base64 beside it; nothing aborts.
TEST(EvidenceVerb, PathsThatAreNotUtf8AreEscapedAndKeptExactly) {
  GeneratedRecording recording(SmallRecording(2));
  // \xff\xfe is not valid UTF-8, so the folder's name is bytes and not text.
  const std::string folder = recording.Dir().File("bad\xff\xfename");
  std::filesystem::create_directories(folder);
  const std::string source = folder + "/s\x80.backupdb";
  std::filesystem::copy_file(recording.Path(), source);
  const std::string out = folder + "/out";
  const std::string range = " --from " + std::to_string(kSampleStart) + " --to " + std::to_string(kSampleStart + 1) + " ";
  // Single quotes make the shell pass the path's bytes through unchanged.
  const test::CliResult exported = test::RunCli("--json evidence '" + source + "'" + range + "'" + out + "'", recording.Dir().Path());
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  const Json manifest = Json::parse(test::ReadAll(out + "/manifest.json"));
  const std::string escaped = manifest["source"]["path"];
  EXPECT_NE(escaped.find("bad%FF%FEname/s%80.backupdb"), std::string::npos) << escaped;
  const std::string exact = manifest["source"]["pathBase64"];
  // base64 -d recovers the path's exact bytes.
  const test::CliResult decoded = test::RunCommand("printf %s '" + exact + "' | base64 -d", recording.Dir().Path());
  EXPECT_EQ(decoded.out, source);
  EXPECT_EQ(test::RunCommand("cd '" + out + "' && sha256sum -c SHA256SUMS", recording.Dir().Path()).exitCode, 0);

  const test::CliResult verified = test::RunCli("--json verify '" + source + "'", recording.Dir().Path());
  EXPECT_EQ(verified.exitCode, 0) << verified.err;
  std::istringstream lines(verified.out);
  for (std::string line; std::getline(lines, line);) {
    // Each line stays valid JSON despite the non-UTF-8 path.
    EXPECT_NO_THROW(Json::parse(line)) << line;
  }
  const test::CliResult snapshot = test::RunCli("--json snapshot '" + source + "' --channel 0 --at " +
                                                    std::to_string(kSampleStart) + " '" + folder + "/shot.bmp'",
                                                recording.Dir().Path());
  ASSERT_EQ(snapshot.exitCode, 0) << snapshot.err;
  const Json shot = Json::parse(snapshot.out);
  // The snapshot's path is escaped in the same %XX form as the manifest's.
  EXPECT_EQ(shot["path"], recording.Dir().File("bad%FF%FEname/shot.bmp"));
  EXPECT_EQ(shot["pathBase64"], foundation::Base64(folder + "/shot.bmp"));
}

// One export at a time into a folder: another process holding it makes the export say so.
TEST(EvidenceVerb, AFolderInUseIsRefused) {
  GeneratedRecording recording(SmallRecording(2));
  const std::string out = recording.Dir().File("out");
  std::filesystem::create_directories(out);
  const std::string range = " --from " + std::to_string(kSampleStart) + " --to " + std::to_string(kSampleStart + 1) + " ";
  // flock holds the folder's lock while the export runs, as in the disk copy test.
  const test::CliResult held = test::RunCommand("flock " + out + " " + std::string(ORVANTO_CLI) + " evidence " +
                                                    recording.Path() + range + out, recording.Dir().Path());
  EXPECT_EQ(held.exitCode, 1);
  EXPECT_NE(held.err.find("'" + out + "' is in use by another export or copy"), std::string::npos) << held.err;
  // The refused export wrote nothing into the folder.
  EXPECT_TRUE(std::filesystem::is_empty(out));
}

// The verdict is one of holds, fails, damaged and nothing, and only "holds" exits 0: a damaged or altered
// header never hides its GOP, and a block its group counts in use that is blank is damage too.
TEST(VerifyVerb, DamageAndEmptyRangesNeverHold) {
  GeneratedRecording recording(SmallRecording(2));
  backup::BackupFile file;
  std::vector<stream::v4::DBGopHdr> list;
  ASSERT_EQ(file.open(recording.Path()), 0);
  // The small recording has four GOPs.
  ASSERT_EQ(file.gopHdrList(list), 4);
  file.close();
  const test::TempDir& dir = recording.Dir();
  // Each kind of damage goes into its own copy of the recording. bytes is taken by value so a
  // braced list can be passed.
  const auto copyWith = [&](const std::string& name, int64_t at, std::vector<uint8_t> bytes) {
    const std::string path = dir.File(name);
    std::filesystem::copy_file(recording.Path(), path);
    test::WriteAt(path, at, bytes.data(), bytes.size());
    return path;
  };
  const std::vector<uint8_t> ones(8, 0xFF);
  const int64_t entry1 = 512 + 512 + 4;  // the start and end of GOP 1's entry in the list
  const std::string listTimes = copyWith("list-times.backupdb", entry1, ones);
  const std::string ownTimes = copyWith("own-times.backupdb", int64_t{list[2].offset} + 4, ones);
  const std::string fewerFrames = copyWith("fewer-frames.backupdb", int64_t{list[3].offset} + 21, {3});  // P count
  const std::string typeless = copyWith("typeless.backupdb", int64_t{list[0].offset} + 512 + 5 * 512 + 1, {0});
  const std::string fewerGops = copyWith("fewer-gops.backupdb", 8, {2});  // the header's GOP count
  sample::SampleSummary summary;
  std::string error;
  std::filesystem::create_directories(dir.File("pair"));
  ASSERT_TRUE(sample::WriteDatPair(dir.File("pair"), 4, SmallRecording(2), summary, error)) << error;
  // summary.path is the .dat that WriteDatPair wrote.
  const std::string pair = summary.path;
  const uint32_t fewer = 2;  // block 0's GOP count
  test::WriteAt(pair, 12, &fewer, sizeof fewer);
  sample::SampleOptions forged = SmallRecording(2);
  forged.forgeEvery = 4;
  GeneratedRecording forgedRecording(forged);

  sample::DiskImageOptions disk;
  disk.groups = 2;
  const std::string image = test::WriteImage(dir.File("blank-blocks.img"), disk);
  const test::V4Layout layout = test::LayoutOf(image);
  const std::vector<uint8_t> blank(sizeof(recdb::v4::DBBlkHdr));
  for (uint32_t g = 0; g < disk.groups; ++g) {
    // A blank header on block 0 of each group, which the group still counts as in use.
    test::WriteAt(image, layout.base + layout.mi.dataBlkPos(g, 0), blank.data(), blank.size());
  }
  const std::string tz = "--tz-csv " + dir.File("none.csv") + " --zone-file " + dir.File("none") + " ";
  // A range after the recording's end, which holds no frames and gives "nothing".
  const std::string later = " --from " + std::to_string(kSampleStart + 1000) + " --to " + std::to_string(kSampleStart + 2000);
  const struct {
    std::string args;
    int exitCode;
    std::string verdict;  // empty: none printed
    int64_t damagedAt;    // a damaged record at this offset (-1: none expected)
  } cases[] = {
      {"verify " + recording.Path(), 0, "holds", -1},
      {"verify " + forgedRecording.Path(), 1, "fails", -1},
      {"verify " + listTimes, 1, "damaged", list[1].offset},
      {"verify " + ownTimes, 1, "damaged", list[2].offset},
      {"verify " + fewerFrames, 1, "damaged", list[3].offset},
      {"verify " + typeless, 1, "damaged", list[0].offset},
      {"verify " + fewerGops, 1, "damaged", 3 * 512},
      {"verify " + pair, 1, "damaged", 0},
      {tz + "verify " + image, 1, "damaged", layout.base + layout.mi.dataBlkPos(0, 0)},
      {"verify " + recording.Path() + later, 3, "nothing", -1},
      {"verify " + recording.Path() + " --from 10 --to 5", 2, "", -1},
      {tz + "verify " + dir.Path().string(), 2, "", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const test::CliResult run = test::RunCli("--json " + c.args, dir.Path());
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_EQ(run.err.find("(-"), std::string::npos) << run.err;
    std::string verdict;
    bool damagedThere = false;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
      const Json r = Json::parse(line);
      if (r.contains("verdict")) verdict = r["verdict"];
      // damagedAt is -1 for cases without damage, and no record's gop equals it.
      if (r.contains("damaged") && r["gop"] == c.damagedAt) damagedThere = true;
    }
    EXPECT_EQ(verdict, c.verdict);
    // A damaged record at the expected offset is present exactly when the case expects one.
    EXPECT_EQ(damagedThere, c.damagedAt >= 0) << run.out;
  }

  // The evidence manifest lists the same damage.
  const std::string out = dir.File("out");
  const test::CliResult exported =
      test::RunCli("evidence " + listTimes + " --from " + std::to_string(kSampleStart) + " --to " +
                       std::to_string(kSampleStart + 2) + " " + out, dir.Path());
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  // The plain-text summary reports the damaged GOP count.
  EXPECT_NE(exported.out.find("damagedGops=1"), std::string::npos) << exported.out;
  const Json damaged = Json::parse(test::ReadAll(out + "/manifest.json"))["damagedGops"];
  ASSERT_EQ(damaged.size(), 1u);
  // The manifest reports the same GOP offset that verify gives for this copy.
  EXPECT_EQ(damaged[0]["offset"], list[1].offset);
}

}  // namespace

}  // namespace orvanto::cli
