// The file layout the export produces, figure by figure: header sizes and places, the stream headers
// of each rate and sound format, the standard and super indexes, padding and the chunks close adds.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/AviFiles.h"
#include "export/AviFile.h"
#include "stream/FrameRate.h"
#include "foundation/Bitmap.h"
#include "foundation/Diagnostics.h"
#include "support/TestSupport.h"

namespace orvanto::exporting {

namespace {

using avitest::Chunk;
using avitest::Find;
using avitest::ReadRecord;

// The payload byte defaults to 0x5A, not zero, so a zero read just past a chunk's data can only be
// padding and never leftover payload.
std::vector<uint8_t> Bytes(size_t size, uint8_t value = 0x5A) { return std::vector<uint8_t>(size, value); }

// Turns a four-character code back into its four bytes in the order they sit in the record, so the
// code can be compared with text such as "vidsh264" or "00dc".
std::string Id(uint32_t fourcc) { return std::string(reinterpret_cast<const char*>(&fourcc), 4); }

class AviLayoutTest : public ::testing::Test {
 protected:
  // Opens the export of a 704 x 480 picture with the sound of streamCode at rateCode's frame rate.
  void Open(uint8_t rateCode = 0, uint16_t streamCode = 5) {
    // An ASSERT inside a helper only leaves the helper: if open fails, the test body still runs
    // and its later checks fail on their own.
    ASSERT_TRUE(file_.open(path_, 3, 704, 480, stream::FramesPerSecond(rateCode), AudioFormatForStreamCode(streamCode)));
  }
  // Closes the export and walks the finished file.
  std::vector<Chunk> Finish() {
    EXPECT_TRUE(file_.close());
    EXPECT_FALSE(std::filesystem::exists(path_ + ".part"));
    // Closing renames the .part file to path_, so the walk reads the finished file under its final
    // name.
    std::vector<Chunk> chunks = avitest::WalkChunks(path_);
    EXPECT_FALSE(chunks.empty()) << "the chunk tree must cover the file exactly";
    return chunks;
  }
  template <class T>
  T Record(const Chunk& chunk, uint64_t offset = 0) const {
    // DataAt is 8 bytes past the chunk's header (id and size), which is why an index that ends at
    // headerAt + 8 + size borders the next chunk's header.
    return ReadRecord<T>(path_, chunk.DataAt() + offset);
  }
  // The super index of stream n and its entries.
  SuperIndexHeader Super(const std::vector<Chunk>& chunks, int n) const { return Record<SuperIndexHeader>(Find(chunks, "indx").at(n)); }
  SuperIndexEntry SuperEntry(const std::vector<Chunk>& chunks, int n, int entry) const {
    // Entries follow the super index header back to back; entry e starts at
    // sizeof(SuperIndexHeader) + e * sizeof(SuperIndexEntry) from the chunk data.
    return Record<SuperIndexEntry>(Find(chunks, "indx").at(n), sizeof(SuperIndexHeader) + entry * sizeof(SuperIndexEntry));
  }
  StdIndexEntry StdEntry(const Chunk& ix, int entry) const {
    return Record<StdIndexEntry>(ix, sizeof(StdIndexHeader) + entry * sizeof(StdIndexEntry));
  }

  test::TempDir dir_;
  // A file name with spaces, dots and a timestamp, so the export has to keep the name exactly as
  // given.
  std::string path_ = dir_.File("DVR_CH-4_2012-05-04 13.22.05.120.avi");
  AviFile file_;
};

TEST_F(AviLayoutTest, HeaderPlacesAndSizesOfA704x480Codec5Export) {
  Open(0, 5);
  ASSERT_EQ(file_.writeVideo(Bytes(1000), true), AviFile::WriteResult::kWritten);
  ASSERT_EQ(file_.writeVideo(Bytes(1001), false), AviFile::WriteResult::kWritten);
  ASSERT_EQ(file_.writeVideo(Bytes(500), false), AviFile::WriteResult::kWritten);
  ASSERT_EQ(file_.writeAudio(Bytes(256)), AviFile::WriteResult::kWritten);
  ASSERT_EQ(file_.writeAudio(Bytes(256)), AviFile::WriteResult::kWritten);
  const std::vector<Chunk> chunks = Finish();
  ASSERT_FALSE(chunks.empty());

  // The top chunk's id and list type are joined, so "RIFF" with the type "AVI " reads "RIFFAVI ".
  EXPECT_EQ(chunks[0].id + chunks[0].listType, "RIFFAVI ");
  EXPECT_EQ(chunks[0].size + 8, std::filesystem::file_size(path_));
  // 4 bytes of list type + 64 for the avih chunk (8-byte header and 56 data) + 32,380 for each of
  // the two strl lists gives 64,828; the video-only test below checks the same sum with one
  // stream.
  EXPECT_EQ(Find(chunks, "LIST", "hdrl").at(0).size, 64828u);
  EXPECT_EQ(Find(chunks, "LIST", "odml").at(0).size, 260u);
  EXPECT_EQ(Find(chunks, "JUNK").at(0).size, 400u);
  const Chunk movi = Find(chunks, "LIST", "movi").at(0);
  // 12 (RIFF header) + 8 + 64,828 (hdrl) + 8 + 260 (odml) + 8 + 400 (JUNK) = 65,524; the JUNK size
  // is what brings the movi list here.
  EXPECT_EQ(movi.headerAt, 65524u);
  const std::vector<Chunk> inMovi(std::find_if(chunks.begin(), chunks.end(), [](const Chunk& c) { return c.listType == "movi"; }) + 1, chunks.end());
  ASSERT_FALSE(inMovi.empty());
  EXPECT_EQ(inMovi[0].id, "ix00");
  // The 12-byte movi list header moves the first chunk in it to 65,536, a 64 KiB boundary.
  EXPECT_EQ(inMovi[0].headerAt, 65536u);
  EXPECT_TRUE(Find(chunks, "idx1").empty());

  const auto avih = Record<MainAviHeader>(Find(chunks, "avih").at(0));
  // The video rate below is 1,966,080 / 65,536 = 30 frames per second, and 1,000,000 / 30 =
  // 33,333.3 µs is truncated.
  EXPECT_EQ(avih.dwMicroSecPerFrame, 33333u);
  EXPECT_EQ(avih.dwFlags, 0x810u);
  EXPECT_EQ(avih.dwWidth, 704u);
  EXPECT_EQ(avih.dwHeight, 480u);
  EXPECT_EQ(avih.dwStreams, 2u);
  EXPECT_EQ(avih.dwTotalFrames, 5u);               // every stream's chunks
  EXPECT_EQ(avih.dwSuggestedBufferSize, 1513u);    // the largest video chunk + 512
  EXPECT_EQ(avih.dwMaxBytesPerSec, 45390u);        // 1513 x 1,000,000 / 33,333

  const auto video = Record<AviStreamHeader>(Find(chunks, "strh").at(0));
  EXPECT_EQ(Id(video.fccType) + Id(video.fccHandler), "vidsh264");
  EXPECT_EQ(video.dwScale, 65536u);
  // With dwScale 65,536 the rate is kept in 1/65,536 frame-per-second steps: 30 × 65,536 =
  // 1,966,080.
  EXPECT_EQ(video.dwRate, 1966080u);
  EXPECT_EQ(video.dwLength, 3u);
  // Unlike the main header's 1,513, the stream's own buffer size is the largest video chunk alone,
  // without the 512 added.
  EXPECT_EQ(video.dwSuggestedBufferSize, 1001u);
  EXPECT_EQ(std::vector<int16_t>(video.rcFrame, video.rcFrame + 4), (std::vector<int16_t>{0, 0, 704, 480}));
  const auto bitmap = Record<orvanto::foundation::BitmapInfoHeader>(Find(chunks, "strf").at(0));
  EXPECT_EQ(bitmap.biSize, 40u);
  EXPECT_EQ(bitmap.biWidth, 704);
  EXPECT_EQ(bitmap.biHeight, 480);
  EXPECT_EQ(bitmap.biPlanes, 1);
  EXPECT_EQ(bitmap.biBitCount, 24);
  EXPECT_EQ(Id(bitmap.biCompression), "h264");
  // 704 × 480 × 3 = 1,013,760 bytes: the size of an uncompressed 24-bit picture.
  EXPECT_EQ(bitmap.biSizeImage, 704u * 480 * 3);

  const auto dmlh = Record<DmlhData>(Find(chunks, "dmlh").at(0));
  EXPECT_EQ(dmlh[0], 3u);
  EXPECT_EQ(dmlh[1], 2u);

  // The 1,001-byte chunk is followed by one zero byte; the next header starts 1,010 bytes after its own.
  const std::vector<Chunk> videoChunks = Find(chunks, "00dc");
  ASSERT_EQ(videoChunks.size(), 3u);
  EXPECT_EQ(videoChunks[1].size, 1001u);
  EXPECT_EQ(videoChunks[2].headerAt - videoChunks[1].headerAt, 1010u);
  // The byte right after the 1,001 data bytes must be the zero pad that keeps the next chunk on an
  // even offset: 8 + 1,001 + 1 = 1,010.
  EXPECT_EQ(avitest::ReadAt(path_, videoChunks[1].DataAt() + 1001, 1), std::string(1, '\0'));
}

// A rate code with the frame duration the main header must give and the video stream's dwRate over
// the fixed scale of 65,536.
struct RateCase {
  uint8_t rateCode;
  uint32_t microSecPerFrame;
  uint32_t rate;
};

class AviRateTest : public AviLayoutTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(AviRateTest, FrameDurationAndVideoRate) {
  Open(GetParam().rateCode);
  const std::vector<Chunk> chunks = Finish();
  ASSERT_FALSE(chunks.empty());
  EXPECT_EQ(Record<MainAviHeader>(Find(chunks, "avih").at(0)).dwMicroSecPerFrame, GetParam().microSecPerFrame);
  const auto video = Record<AviStreamHeader>(Find(chunks, "strh").at(0));
  EXPECT_EQ(video.dwRate, GetParam().rate);
  EXPECT_EQ(video.dwScale, 65536u);
}

// 1,966,080 / 65,536 is 30 fps and 1,638,400 / 65,536 is 25 fps, whose frames last 33,333 and
// 40,000 µs; the other two codes give rates that are not whole numbers.
INSTANTIATE_TEST_SUITE_P(RateCodes, AviRateTest,
                         ::testing::Values(RateCase{0, 33333, 1966080}, RateCase{3, 236406, 277217},
                                           RateCase{24, 480076, 136511}, RateCase{20, 40000, 1638400}));

// scale, sampleSize and suggestedBuffer are what the sound stream header must give for the sound
// format of streamCode.
struct SoundCase {
  uint16_t streamCode;
  WaveFormat format;
  uint32_t scale, sampleSize, suggestedBuffer;
};

class AviSoundFormatTest : public AviLayoutTest, public ::testing::WithParamInterface<SoundCase> {};

TEST_P(AviSoundFormatTest, AudioStreamHeaderAndFormat) {
  const SoundCase c = GetParam();
  Open(0, c.streamCode);
  const std::vector<Chunk> chunks = Finish();
  ASSERT_FALSE(chunks.empty());
  const auto audio = Record<AviStreamHeader>(Find(chunks, "strh").at(1));
  EXPECT_EQ(Id(audio.fccType), "auds");
  EXPECT_EQ(audio.fccHandler, 0u);
  EXPECT_EQ(audio.dwScale, c.scale);
  // The sound stream's dwRate is the format's sample rate, so dwRate / dwScale counts blocks per
  // second when dwScale is the samples in one block.
  EXPECT_EQ(audio.dwRate, c.format.nSamplesPerSec);
  EXPECT_EQ(audio.dwSampleSize, c.sampleSize);
  EXPECT_EQ(audio.dwSuggestedBufferSize, c.suggestedBuffer);
  const Chunk strf = Find(chunks, "strf").at(1);
  // strf is 40 bytes for every sound format, longer than a WaveFormat; the check at the end of
  // this test requires the tail past it to be zeros.
  EXPECT_EQ(strf.size, 40u);
  const auto format = Record<WaveFormat>(strf);
  EXPECT_EQ(format.wFormatTag, c.format.wFormatTag);
  EXPECT_EQ(format.nChannels, c.format.nChannels);
  EXPECT_EQ(format.nSamplesPerSec, c.format.nSamplesPerSec);
  EXPECT_EQ(format.nAvgBytesPerSec, c.format.nAvgBytesPerSec);
  EXPECT_EQ(format.nBlockAlign, c.format.nBlockAlign);
  EXPECT_EQ(format.wBitsPerSample, c.format.wBitsPerSample);
  EXPECT_EQ(format.cbSize, c.format.cbSize);
  EXPECT_EQ(format.wSamplesPerBlock, c.format.wSamplesPerBlock);
  EXPECT_EQ(avitest::ReadAt(path_, strf.DataAt() + sizeof(WaveFormat), 40 - sizeof(WaveFormat)),
            std::string(40 - sizeof(WaveFormat), '\0'));
}

// For the ADPCM cases, 7,907 samples a second / 25 per block ≈ 316.3 blocks of 16 bytes ≈ 5,060
// bytes a second; dwSampleSize is the 16-byte block. For decoded G.726 each sample is 2 bytes, so
// the scale is 1 and the sample size 2.
INSTANTIATE_TEST_SUITE_P(
    StreamCodes, AviSoundFormatTest,
    ::testing::Values(SoundCase{2, WaveFormat{17, 1, 7907, 5060, 16, 4, 2, 25}, 25, 16, 1024},  // IMA ADPCM
                      SoundCase{0, WaveFormat{17, 1, 7907, 5060, 16, 4, 2, 25}, 25, 16, 1024},  // the same family
                      SoundCase{5, WaveFormat{1, 1, 16000, 32000, 2, 16, 0, 0}, 1, 2, 16}));  // decoded G.726

// A stream without a sound format gets no audio stream (a sound stream of format 0, rate 0 and no
// channels makes readers refuse the file); the layout rules hold for one stream as for two.
TEST_F(AviLayoutTest, WithoutASoundFormatTheFileHasVideoOnly) {
  Open(0, 1);  // a stream code without a sound format
  EXPECT_EQ(file_.writeVideo(Bytes(100), true), AviFile::WriteResult::kWritten);
  EXPECT_EQ(file_.writeAudio(Bytes(16)), AviFile::WriteResult::kRefused);
  const std::vector<Chunk> chunks = Finish();
  ASSERT_FALSE(chunks.empty());
  EXPECT_EQ(Find(chunks, "LIST", "strl").size(), 1u);
  // The same sum as for two streams but with one strl list: list type, avih chunk and 32,380 for
  // the video strl.
  EXPECT_EQ(Find(chunks, "LIST", "hdrl").at(0).size, 4u + 64 + 32380);
  EXPECT_EQ(Record<MainAviHeader>(Find(chunks, "avih").at(0)).dwStreams, 1u);
  EXPECT_TRUE(Find(chunks, "01wb").empty());
  // With one stream the headers shrink, yet the JUNK chunk still moves the first index to a
  // 512-byte boundary.
  EXPECT_EQ(Find(chunks, "ix00").at(0).headerAt % 512, 0u);
}

TEST_F(AviLayoutTest, StandardIndexEntriesAndTheSuperIndex) {
  Open(0, 2);
  // 35 and 71 are odd, so those two video chunks are each followed by a pad byte, which the entry
  // offsets must skip over.
  const std::vector<uint8_t> sizes = {200, 35, 71};
  for (size_t i = 0; i < sizes.size(); ++i) {
    ASSERT_EQ(file_.writeVideo(Bytes(sizes[i]), i == 0), AviFile::WriteResult::kWritten);
    ASSERT_EQ(file_.writeAudio(Bytes(16)), AviFile::WriteResult::kWritten);
  }
  const std::vector<Chunk> chunks = Finish();
  ASSERT_FALSE(chunks.empty());

  struct Expect {
    const char* id;
    const char* ix;
    bool keysOnly;
  };
  for (const auto& [id, ixId, keysOnly] : {Expect{"00dc", "ix00", false}, Expect{"01wb", "ix01", true}}) {
    SCOPED_TRACE(id);
    // The stream number is the digit in the chunk id, '0' for video and '1' for sound, and picks
    // that stream's indx chunk.
    const int n = id[1] - '0';
    const std::vector<Chunk> data = Find(chunks, id);
    const std::vector<Chunk> ix = Find(chunks, ixId);
    ASSERT_EQ(data.size(), 3u);
    ASSERT_EQ(ix.size(), 1u);
    // 24-byte header + 4,028 entries × 8 bytes = 32,248: a standard index is written at full size
    // from the start, whatever it holds.
    EXPECT_EQ(ix[0].size, 32248u);
    EXPECT_EQ(ix[0].headerAt + 8 + 32248, data[0].headerAt) << "the index lies just before the chunks it indexes";

    const auto super = Super(chunks, n);
    EXPECT_EQ(super.wLongsPerEntry, 4);
    EXPECT_EQ(super.bIndexType, 0);
    EXPECT_EQ(super.nEntriesInUse, 1u);
    EXPECT_EQ(Id(super.dwChunkId), id);
    const auto entry = SuperEntry(chunks, n, 0);
    EXPECT_EQ(entry.qwOffset, ix[0].headerAt);
    // The super index entry counts the whole index chunk with its 8-byte header: 32,248 + 8 =
    // 32,256.
    EXPECT_EQ(entry.dwSize, 32256u);
    EXPECT_EQ(entry.dwDuration, 3u);

    const auto header = Record<StdIndexHeader>(ix[0]);
    EXPECT_EQ(header.wLongsPerEntry, 2);
    EXPECT_EQ(header.bIndexType, 1);
    EXPECT_EQ(header.nEntriesInUse, 3u);
    EXPECT_EQ(Id(header.dwChunkId), id);
    // The base offset is kept as two 32-bit halves, low word first.
    const uint64_t base = header.qwBaseOffset[0] | uint64_t{header.qwBaseOffset[1]} << 32;
    // The base is the end of the index chunk, which is the first data chunk's header, so the first
    // entry's offset is 8.
    EXPECT_EQ(base, ix[0].DataAt() + 32248);
    for (int i = 0; i < 3; ++i) {
      const StdIndexEntry e = StdEntry(ix[0], i);
      EXPECT_EQ(base + e.dwOffset, data[i].DataAt());
      // The size keeps bit 31 free for the not-key flag and must be masked before it is compared
      // with the chunk size.
      EXPECT_EQ(e.dwSize & ~kNotKeyFrame, data[i].size);
      EXPECT_EQ((e.dwSize & kNotKeyFrame) != 0, !keysOnly && i > 0) << "bit 31 marks P frames, never sound";
    }
    // The other 4,025 entries stay zero.
    const std::string rest = avitest::ReadAt(path_, ix[0].DataAt() + 24 + 3 * 8, 4025 * 8);
    EXPECT_EQ(rest, std::string(4025 * 8, '\0'));
  }
}

// 4,029 is one chunk past the 4,028 entries a standard index holds.
TEST_F(AviLayoutTest, The4029thChunkStartsASecondStandardIndex) {
  Open(0, 5);
  for (int i = 0; i < 4029; ++i) {
    ASSERT_EQ(file_.writeVideo(Bytes(10), i % 30 == 0), AviFile::WriteResult::kWritten);
  }
  const std::vector<Chunk> chunks = Finish();
  ASSERT_FALSE(chunks.empty());
  const std::vector<Chunk> ix = Find(chunks, "ix00");
  const std::vector<Chunk> data = Find(chunks, "00dc");
  ASSERT_EQ(ix.size(), 2u);
  ASSERT_EQ(data.size(), 4029u);
  // The second index sits just before the chunk that overflowed the first, as the first index sits
  // before chunk 0.
  EXPECT_EQ(ix[1].headerAt + 8 + 32248, data[4028].headerAt);
  EXPECT_EQ(Record<StdIndexHeader>(ix[0]).nEntriesInUse, 4028u);
  EXPECT_EQ(Record<StdIndexHeader>(ix[1]).nEntriesInUse, 1u);
  EXPECT_EQ(Super(chunks, 0).nEntriesInUse, 2u);
  // Each super index entry's duration is the number of chunks its standard index holds: 4,028 and
  // 1.
  EXPECT_EQ(SuperEntry(chunks, 0, 0).dwDuration, 4028u);
  EXPECT_EQ(SuperEntry(chunks, 0, 1).qwOffset, ix[1].headerAt);
  EXPECT_EQ(SuperEntry(chunks, 0, 1).dwDuration, 1u);
}

// A sound stream that pauses while the video goes on must not index a chunk further from its index's
// base than the entry's 32-bit offset reaches: the chunk after the pause starts a new index.
TEST(AviIndexSpanTest, AChunkBeyondTheIndexSpanStartsANewIndex) {
  test::TempDir dir;
  const std::string path = dir.File("span.avi");
  // The span is lowered to 100,000 bytes so that a few chunks can reach past it.
  AviFile file({.stdIndexSpan = 100000});
  ASSERT_TRUE(file.open(path, 0, 352, 240, 30, AudioFormatForStreamCode(2)));
  ASSERT_EQ(file.writeVideo(Bytes(10), true), AviFile::WriteResult::kWritten);
  ASSERT_EQ(file.writeAudio(Bytes(16)), AviFile::WriteResult::kWritten);
  // 5 × 30,000 bytes of video between the two sound chunks put the second sound chunk more than
  // 100,000 bytes past its stream's first index, and the video's own chunks also outgrow the span.
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(file.writeVideo(Bytes(30000), false), AviFile::WriteResult::kWritten);
  }
  ASSERT_EQ(file.writeAudio(Bytes(16)), AviFile::WriteResult::kWritten);
  ASSERT_TRUE(file.close());

  const std::vector<Chunk> chunks = avitest::WalkChunks(path);
  for (const auto& [id, ixId] : {std::pair{"00dc", "ix00"}, std::pair{"01wb", "ix01"}}) {
    SCOPED_TRACE(id);
    const std::vector<Chunk> data = Find(chunks, id);
    const std::vector<Chunk> ix = Find(chunks, ixId);
    ASSERT_EQ(ix.size(), 2u);
    size_t next = 0;
    for (const Chunk& index : ix) {
      const auto header = ReadRecord<StdIndexHeader>(path, index.DataAt());
      const uint64_t base = header.qwBaseOffset[0] | uint64_t{header.qwBaseOffset[1]} << 32;
      for (uint32_t i = 0; i < header.nEntriesInUse; ++i, ++next) {
        // 24 is the standard index header and 8 the size of one entry, as in the 32,248-byte index
        // size.
        const auto e = ReadRecord<StdIndexEntry>(path, index.DataAt() + 24 + 8 * i);
        ASSERT_LT(next, data.size());
        // No entry may hold an offset past the span, whichever index it lands in.
        EXPECT_LE(e.dwOffset, 100000u);
        EXPECT_EQ(base + e.dwOffset, data[next].DataAt());
      }
    }
    EXPECT_EQ(next, data.size()) << "every chunk indexed once";
  }
}

// A sound stream with no chunks gets one 16-byte silent chunk at close, so its stream header
// counts one chunk.
TEST_F(AviLayoutTest, CloseWithoutSoundAddsOneZeroAudioChunk) {
  Open(0, 2);
  ASSERT_EQ(file_.writeVideo(Bytes(100), true), AviFile::WriteResult::kWritten);
  const std::vector<Chunk> chunks = Finish();
  const std::vector<Chunk> audio = Find(chunks, "01wb");
  ASSERT_EQ(audio.size(), 1u);
  EXPECT_EQ(audio[0].size, 16u);
  EXPECT_EQ(avitest::ReadAt(path_, audio[0].DataAt(), 16), std::string(16, '\0'));
  EXPECT_EQ(Record<AviStreamHeader>(Find(chunks, "strh").at(1)).dwLength, 1u);
}

TEST_F(AviLayoutTest, WithoutAnyKeyFrameTheVideoStreamStaysEmpty) {
  Open(0, 2);
  foundation::diag::Capture diagnostics;
  // Only a key frame can start the video; this refused frame leaves the stream unstarted.
  EXPECT_EQ(file_.writeVideo(Bytes(100), false), AviFile::WriteResult::kRefused);
  EXPECT_EQ(diagnostics.Text(), "AviFile::writeVideo not I frame\n");
  EXPECT_FALSE(file_.videoStarted());
  const std::vector<Chunk> chunks = Finish();
  ASSERT_FALSE(chunks.empty());
  EXPECT_TRUE(Find(chunks, "00dc").empty());
  EXPECT_TRUE(Find(chunks, "ix00").empty());
  EXPECT_EQ(Super(chunks, 0).nEntriesInUse, 0u);
  // The video super index still names its chunk id although it has no entries.
  EXPECT_EQ(Id(Super(chunks, 0).dwChunkId), "00dc");
  EXPECT_EQ(Record<AviStreamHeader>(Find(chunks, "strh").at(0)).dwLength, 0u);
  // The sound stream still gets the one silent chunk close adds, even with the video empty.
  EXPECT_EQ(Find(chunks, "01wb").size(), 1u);
}

TEST_F(AviLayoutTest, VideoAfterTheFirstKeyFrameNeedsNoKey) {
  Open();
  EXPECT_EQ(file_.writeVideo(Bytes(10), false), AviFile::WriteResult::kRefused);
  EXPECT_EQ(file_.writeVideo(Bytes(10), true), AviFile::WriteResult::kWritten);
  EXPECT_TRUE(file_.videoStarted());
  EXPECT_EQ(file_.writeVideo(Bytes(10), false), AviFile::WriteResult::kWritten);
  // An empty sound chunk is refused even while the video is under way.
  EXPECT_EQ(file_.writeAudio({}), AviFile::WriteResult::kRefused);
  const std::vector<Chunk> chunks = Finish();
  EXPECT_EQ(Find(chunks, "00dc").size(), 2u);
}

}  // namespace

}  // namespace orvanto::exporting
