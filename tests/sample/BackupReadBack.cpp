/*
 * Writes a sample backup file with WriteBackupFile into the temporary directory, then reopens it
 * with backup::BackupFile the way the player does. It copies the header fields into a ReadBack and
 * converts each stored GOP image with stream::fromVersion4Image. Every check is a non-fatal
 * EXPECT, so the function still returns whatever it managed to read.
 */
#include "BackupReadBack.h"

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "backup/BackupFile.h"
#include "sample/SampleRecording.h"
#include "stream/GopConversion.h"

namespace orvanto::sample {

namespace sampletest {

ReadBack WriteAndRead(const test::TempDir& dir, const sample::SampleOptions& options) {
  const std::string path = dir.File("sample.backupdb");
  sample::SampleSummary summary;
  std::string error;
  ReadBack result;
  EXPECT_TRUE(sample::WriteBackupFile(path, options, summary, error)) << error;
  result.fileSize = std::filesystem::file_size(path);
  EXPECT_EQ(summary.bytes, result.fileSize);

  backup::BackupFile file;
  EXPECT_EQ(file.open(path), 0);
  result.signature = file.hdr().m_signature;
  result.version = file.hdr().m_version;
  result.codec = file.hdr().m_codec;
  result.maxChannel = file.hdr().m_maxChannel;
  result.channelBits = file.hdr().m_channel;
  EXPECT_EQ(file.gopHdrList(result.headers), int(summary.gops));
  // One buffer of kGopBufferSize is reused for every GOP; readGop fills it, and only its first
  // hdr.size bytes are converted.
  std::vector<uint8_t> buffer(backup::BackupFile::kGopBufferSize);
  uint64_t frames = 0;
  for (const stream::v4::DBGopHdr& hdr : result.headers) {
    EXPECT_EQ(file.readGop(hdr.offset, buffer, hdr.size), 0);
    result.gops.push_back(stream::fromVersion4Image(std::span<const uint8_t>(buffer.data(), hdr.size)));
    frames += uint64_t(result.gops.back()->hdr().frameCount());
  }
  // The frame counts of all converted GOPs must add up to the count the writer reported.
  EXPECT_EQ(frames, summary.frames);
  return result;
}

}  // namespace sampletest

}  // namespace orvanto::sample
