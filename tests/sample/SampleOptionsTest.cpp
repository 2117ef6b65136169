/*
 * Checks option validation, local start-time parsing, and the cases where WriteBackupFile refuses
 * to write. Each refusal case starts from default options, which must validate, changes one field,
 * and expects both a failure and an error message that contains the given word.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/TestSupport.h"
#include "sample/SampleRecording.h"

namespace orvanto::sample {

namespace {

TEST(SampleOptionsTest, RefusesOptionsThatCannotMakeARecording) {
  struct Case {
    void (*change)(sample::SampleOptions&);
    const char* reason;
  };
  const Case cases[] = {
      {[](sample::SampleOptions& o) { o.channels = 0; }, "channels"},
      {[](sample::SampleOptions& o) { o.channels = 17; }, "channels"},
      {[](sample::SampleOptions& o) { o.seconds = 0; }, "seconds"},
      {[](sample::SampleOptions& o) { o.codec = 1; }, "codec"},
      {[](sample::SampleOptions& o) { o.res = 3; }, "resolution"},
      {[](sample::SampleOptions& o) { o.res = 256 + 2; }, "resolution"},
      {[](sample::SampleOptions& o) { o.gapSeconds = -1; }, "gap"},
      {[](sample::SampleOptions& o) { o.forgeEvery = -2; }, "forge"},
      {[](sample::SampleOptions& o) { o.gapSeconds = 2147483000; }, "past the last time"},
  };
  for (const Case& c : cases) {
    sample::SampleOptions options;
    std::string error;
    EXPECT_TRUE(sample::ValidateOptions(options, error));
    c.change(options);
    EXPECT_FALSE(sample::ValidateOptions(options, error)) << c.reason;
    // Matching the message ties each case to its own reason, not to just any failure.
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

TEST(SampleOptionsTest, ParsesLocalStartTimes) {
  // Texts are parsed in this zone, so each one reads nine hours ahead of the expected UTC seconds.
  const test::ScopedTimeZone zone("JST-9");
  struct Case {
    const char* text;
    bool ok;
    int32_t seconds;
  };
  const Case cases[] = {
      {"2025-06-01 21:00:00", true, 1748779200},
      {"2024-02-29 09:00:00", true, 1709164800},
      {"2025-02-29 09:00:00", false, 0},
      {"2025-06-01 24:00:00", false, 0},
      {"2025-06-01 12:00", false, 0},
      {"2025-06-01 12:00:00x", false, 0},
      {"yesterday", false, 0},
      // What stored 32-bit seconds hold, in JST: from 1970-01-01 09:00:00 to 2038-01-19 12:14:07.
      {"1970-01-01 09:00:00", true, 0},
      {"1970-01-01 08:59:59", false, 0},
      {"2038-01-19 12:14:07", true, 2147483647},
      {"2038-01-19 12:14:08", false, 0},
      {"2040-01-01 00:00:00", false, 0},
  };
  for (const Case& c : cases) {
    int32_t seconds = -1;
    // seconds starts at -1 and is compared only on success, so its value after a refused text is
    // not checked.
    EXPECT_EQ(sample::ParseLocalTime(c.text, seconds), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(seconds, c.seconds) << c.text;
    }
  }
}

TEST(SampleOptionsTest, RefusesRecordingsBeyondWhatABackupFileHolds) {
  test::TempDir dir;
  sample::SampleOptions options;
  options.channels = 16;
  options.seconds = 20000;  // 320,000 GOPs: far more than 4 GiB
  sample::SampleSummary summary;
  std::string error;
  // A refusal for size must name 4 GiB in the error.
  EXPECT_FALSE(sample::WriteBackupFile(dir.File("out.backupdb"), options, summary, error));
  EXPECT_NE(error.find("4 GiB"), std::string::npos) << error;
}

TEST(SampleOptionsTest, MissingWrappedStreamIsAnError) {
  test::TempDir dir;
  sample::SampleOptions options;
  // The path names a file never created in the temporary directory, and the error must include its
  // name.
  options.fromH264 = dir.File("absent.h264");
  sample::SampleSummary summary;
  std::string error;
  EXPECT_FALSE(sample::WriteBackupFile(dir.File("out.backupdb"), options, summary, error));
  EXPECT_NE(error.find("absent.h264"), std::string::npos);
}

}  // namespace

}  // namespace orvanto::sample
