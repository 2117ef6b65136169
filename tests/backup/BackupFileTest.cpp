/*
 * Tests BackupFile on files built in a scratch folder: a 512-byte header, a list of GOP headers,
 * then the GOP images. The fixture captures every diagnostic line the class prints, so each
 * failure is checked by its exact message as well as by its -1 result. The cases cover opening,
 * reading the header list, reading a GOP by offset and size, and the limits on sizes, positions,
 * counts and file lengths.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "support/BackupFiles.h"
#include "support/TestSupport.h"
#include "backup/BackupFile.h"
#include "foundation/Diagnostics.h"
#include "stream/GopConversion.h"
#include "support/GopImages.h"

namespace orvanto::backup {

namespace {

using test_backup::BackupBytes;
using test_gop::MakeFrame;

// One GOP image: a 64-byte I-frame filled with the low byte of `seconds`, then a 16-byte P-frame;
// the checks on payload(0) below rely on this.
std::vector<uint8_t> Image(uint8_t ch, int32_t seconds) {
  return test_gop::Version4Image({MakeFrame(ch, stream::kFrameI, 64, static_cast<uint8_t>(seconds), seconds),
                                  MakeFrame(ch, stream::kFrameP, 16, 0x5A, seconds)});
}

// Five GOPs that alternate between channels 0 and 1, starting at 1000 to 1004, behind a default
// header.
std::vector<uint8_t> FiveGops() {
  std::vector<std::vector<uint8_t>> images;
  for (int i = 0; i < 5; ++i) {
    images.push_back(Image(static_cast<uint8_t>(i % 2), 1000 + i));
  }
  return BackupBytes(BackupFileHeader(), images);
}

BackupFileHeader HeaderWithCount(uint32_t count) {
  BackupFileHeader hdr;
  hdr.m_gopCount = count;
  return hdr;
}

class BackupFileTest : public ::testing::Test {
 protected:
  test::TempDir dir_;
  // Collects the diagnostic lines, including the one BackupFile prints when it is destroyed.
  foundation::diag::Capture capture_;
};

// A default header is 512 bytes, all zero apart from the four bytes set below.
TEST_F(BackupFileTest, DefaultHeader) {
  const BackupFileHeader hdr;
  std::vector<uint8_t> expected(512, 0);
  expected[0] = 0x34;
  expected[1] = 0x12;
  expected[4] = 4;
  expected[7] = 16;
  EXPECT_EQ(std::memcmp(&hdr, expected.data(), 512), 0);

  hdr.print();
  EXPECT_EQ(capture_.Text(),
            "BackupFileHeader::print m_signature: 0x1234\n"
            "BackupFileHeader::print m_version: 0x0004\n"
            "BackupFileHeader::print m_type : 0x0000\n"
            "BackupFileHeader::print m_codec: 0x0000\n"
            "BackupFileHeader::print m_maxChannel: 16\n"
            "BackupFileHeader::print m_gopCount: 0\n"
            "BackupFileHeader::print m_channel: 0x0000\n");
}

// The inner scope lets the destructor's line be checked after the file closes.
TEST_F(BackupFileTest, OpensListsAndReadsGops) {
  const auto bytes = FiveGops();
  {
    BackupFile file;
    ASSERT_EQ(file.open(dir_.Write("five.backupdb", bytes)), 0);
    EXPECT_TRUE(file.isOpen());
    EXPECT_EQ(file.hdr().m_gopCount, 5u);
    // Channels 0 and 1 hold GOPs, so the mask is 0b11.
    EXPECT_EQ(file.hdr().m_channel, 0x3u);
    EXPECT_EQ(file.curGopHdrPos(), 512u);
    // The images start after the header and five 512-byte list entries: 512 + 5 × 512 = 3072.
    EXPECT_EQ(file.curGopPos(), 3072u);

    std::vector<stream::v4::DBGopHdr> headers;
    ASSERT_EQ(file.gopHdrList(headers), 5);
    EXPECT_EQ(headers[3].start, 1003u);
    EXPECT_EQ(headers[0].offset, 3072u);

    std::vector<uint8_t> buffer(BackupFile::kGopBufferSize);
    ASSERT_EQ(file.readGop(headers[3].offset, buffer, headers[3].size), 0);
    const auto gop = stream::fromVersion4Image(std::span<const uint8_t>(buffer).first(headers[3].size));
    EXPECT_EQ(gop->hdr().ch, 1);
    EXPECT_EQ(gop->hdr().start, 1003u);
    EXPECT_EQ(gop->payload(0).size(), 64u);
    EXPECT_EQ(gop->payload(0)[0], static_cast<uint8_t>(1003));
    EXPECT_EQ(capture_.Text(), "");
  }
  EXPECT_EQ(capture_.Text(), "BackupFile::~BackupFile m_curGopPos: 3072\n");
}

// With 300 entries the list takes more than one read, and the order must survive across the
// batches.
TEST_F(BackupFileTest, HeaderListLongerThanOneBatch) {
  std::vector<std::vector<uint8_t>> images;
  for (int i = 0; i < 300; ++i) {
    images.push_back(Image(2, 5000 + i));
  }
  BackupFile file;
  ASSERT_EQ(file.open(dir_.Write("many.backupdb", BackupBytes(BackupFileHeader(), images))), 0);
  std::vector<stream::v4::DBGopHdr> headers;
  ASSERT_EQ(file.gopHdrList(headers), 300);
  for (int i = 0; i < 300; ++i) {
    ASSERT_EQ(headers[i].start, static_cast<uint32_t>(5000 + i));
  }
}

TEST_F(BackupFileTest, OpenFailures) {
  struct Case {
    const char* name;
    std::optional<std::vector<uint8_t>> bytes;  // none: the file does not exist
    const char* line;
  };
  const Case cases[] = {
      {"missing", std::nullopt, "BackupFile::open failed \n"},
      {"empty", std::vector<uint8_t>(), "BackupFile::open read failed\n"},
      {"short", std::vector<uint8_t>(511, 0), "BackupFile::open read failed\n"},
  };
  for (const Case& c : cases) {
    capture_.Clear();
    const std::string path = c.bytes ? dir_.Write(c.name, *c.bytes) : (dir_.Path() / c.name).string();
    BackupFile file;
    EXPECT_EQ(file.open(path), -1) << c.name;
    EXPECT_EQ(capture_.Text(), c.line) << c.name;
    EXPECT_FALSE(file.isOpen()) << c.name;  // a failed open can be retried
    // A failed open leaves the default header in place.
    EXPECT_EQ(file.hdr().m_signature, 0x1234) << c.name;
  }
}

TEST_F(BackupFileTest, OpenTwiceIsRefused) {
  const std::string path = dir_.Write("five.backupdb", FiveGops());
  BackupFile file;
  ASSERT_EQ(file.open(path), 0);
  EXPECT_EQ(file.open(path), -1);
  EXPECT_EQ(capture_.Text(), "BackupFile::open already opened\n");
  file.close();
  EXPECT_FALSE(file.isOpen());
  EXPECT_EQ(file.open(path), 0);
}

// Open checks neither the signature nor the version.
TEST_F(BackupFileTest, WrongSignatureAndVersionStillOpen) {
  BackupFileHeader hdr = HeaderWithCount(1);
  hdr.m_signature = 0xBEEF;
  hdr.m_version = 3;
  BackupFile file;
  ASSERT_EQ(file.open(dir_.Write("odd.backupdb", BackupBytes(hdr, {Image(0, 1)}))), 0);
  EXPECT_EQ(file.hdr().m_signature, 0xBEEF);
  EXPECT_EQ(file.hdr().m_version, 3);
}

// A zero count and a closed file both fail silently.
TEST_F(BackupFileTest, EmptyListFailsWithoutAMessage) {
  BackupFile file;
  ASSERT_EQ(file.open(dir_.Write("none.backupdb", BackupBytes(BackupFileHeader(), {}))), 0);
  std::vector<stream::v4::DBGopHdr> headers;
  EXPECT_EQ(file.gopHdrList(headers), -1);
  EXPECT_EQ(capture_.Text(), "");

  BackupFile closed;
  EXPECT_EQ(closed.gopHdrList(headers), -1);
  EXPECT_EQ(capture_.Text(), "");
}

// The list is cut short, but the image position still comes from the header's count, and
// gopHdrList keeps the entries it managed to read.
TEST_F(BackupFileTest, ListCutShortKeepsTheHeadersRead) {
  auto bytes = FiveGops();
  bytes.resize(512 * 4);  // the header and 3 of the 5 list entries
  BackupFile file;
  ASSERT_EQ(file.open(dir_.Write("cut.backupdb", bytes)), 0);
  EXPECT_EQ(file.curGopPos(), 3072u);
  std::vector<stream::v4::DBGopHdr> headers;
  EXPECT_EQ(file.gopHdrList(headers), -1);
  EXPECT_EQ(headers.size(), 3u);
  EXPECT_EQ(capture_.Text(), "BackupFile::gopHdrList invalid size\n");
}

TEST_F(BackupFileTest, HugeGopCountIsNotAllocatedUpFront) {
  auto bytes = BackupBytes(HeaderWithCount(0xFFFFFFFFu), {Image(0, 1), Image(1, 2)});
  BackupFile file;
  ASSERT_EQ(file.open(dir_.Write("huge.backupdb", bytes)), 0);
  // 512 + 0xFFFFFFFF × 512 = 512 × 2^32, which only fits in 64 bits.
  EXPECT_EQ(file.curGopPos(), 512ull * 0x100000000ull);  // no 32-bit wrap
  std::vector<stream::v4::DBGopHdr> headers;
  EXPECT_EQ(file.gopHdrList(headers), -1);
  // The two real entries come first; the images behind them read as two more (whole) records.
  EXPECT_GE(headers.size(), 2u);
  // The vector grows as entries are read; it is never reserved from the claimed count.
  EXPECT_LE(headers.capacity(), 1024u);
  EXPECT_EQ(capture_.Text(), "BackupFile::gopHdrList invalid size\n");
}

TEST_F(BackupFileTest, ReadGopFailures) {
  const auto bytes = FiveGops();
  BackupFile file;
  ASSERT_EQ(file.open(dir_.Write("five.backupdb", bytes)), 0);
  std::vector<stream::v4::DBGopHdr> headers;
  ASSERT_EQ(file.gopHdrList(headers), 5);
  const auto size = static_cast<uint32_t>(bytes.size());
  std::vector<uint8_t> buffer(BackupFile::kGopBufferSize);

  struct Case {
    uint32_t position, size;
    const char* line;
  };
  // In order, these read one byte past the last GOP, start at the end of the file, start far
  // beyond it, ask for one byte more than kGopBufferSize (2097152), and ask for the largest 32-bit
  // size. The size checks are reported from readGopUpTo, so readGop goes through it.
  const Case cases[] = {
      {headers[4].offset, headers[4].size + 1, "BackupFile::readGop read failed\n"},
      {size, 1, "BackupFile::readGop read failed\n"},
      {0xFFFFFFF0u, 16, "BackupFile::readGop read failed\n"},
      {0, BackupFile::kGopBufferSize + 1, "BackupFile::readGopUpTo size too large size:2097153 buffer:2097152\n"},
      {0, 0xFFFFFFFFu, "BackupFile::readGopUpTo size too large size:4294967295 buffer:2097152\n"},
  };
  for (const Case& c : cases) {
    capture_.Clear();
    EXPECT_EQ(file.readGop(c.position, buffer, c.size), -1) << c.position << " " << c.size;
    EXPECT_EQ(capture_.Text(), c.line);
  }
  EXPECT_EQ(file.readGop(size - 10, buffer, 10), 0);  // up to the very end is fine

  BackupFile closed;
  capture_.Clear();
  // A closed file fails at the seek.
  EXPECT_EQ(closed.readGop(0, buffer, 16), -1);
  EXPECT_EQ(capture_.Text(), "BackupFile::readGopUpTo seek failed\n");
}

TEST_F(BackupFileTest, ReadGopUpToGivesTheBytesBeforeTheEndOfTheFile) {
  const auto bytes = FiveGops();
  BackupFile file;
  ASSERT_EQ(file.open(dir_.Write("five.backupdb", bytes)), 0);
  std::vector<uint8_t> buffer(BackupFile::kGopBufferSize);
  const auto size = static_cast<uint32_t>(bytes.size());
  // readGopUpTo returns how many bytes it read: 10 when only 10 remain, 0 at the end.
  EXPECT_EQ(file.readGopUpTo(size - 10, buffer, 100), 10);
  EXPECT_TRUE(std::equal(bytes.end() - 10, bytes.end(), buffer.begin()));
  EXPECT_EQ(file.readGopUpTo(size, buffer, 100), 0);
  capture_.Clear();
  EXPECT_EQ(file.readGopUpTo(0, buffer, BackupFile::kGopBufferSize + 1), -1);
  EXPECT_EQ(capture_.Text(), "BackupFile::readGopUpTo size too large size:2097153 buffer:2097152\n");
}

// The limit is the size of the given buffer, not kGopBufferSize; the refused read leaves the
// buffer untouched.
TEST_F(BackupFileTest, SizeBeyondTheBufferIsRefusedBeforeReading) {
  BackupFile file;
  ASSERT_EQ(file.open(dir_.Write("five.backupdb", FiveGops())), 0);
  std::vector<uint8_t> small(16, 0xEE);
  EXPECT_EQ(file.readGop(0, small, 17), -1);
  EXPECT_EQ(small, std::vector<uint8_t>(16, 0xEE));
  EXPECT_EQ(file.readGop(0, small, 16), 0);
  // The first byte of the file is the first byte of the header, the same 0x34 as in DefaultHeader.
  EXPECT_EQ(small[0], 0x34);
}

}  // namespace

}  // namespace orvanto::backup
