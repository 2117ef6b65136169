// An export that cannot finish: a full disk and a stop leave .part files and no manifest.

#include <gtest/gtest.h>

#include <filesystem>

#include "evidence/EvidenceExport.h"
#include "sample/SampleRecording.h"
#include "support/TestSupport.h"

namespace orvanto::evidence {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kStart = 1748779200;

std::string Recording(const test::TempDir& dir) {
  sample::SampleOptions options;
  options.channels = 2;
  options.seconds = 6;
  options.start = kStart;
  sample::SampleSummary summary;
  std::string error;
  EXPECT_TRUE(sample::WriteBackupFile(dir.File("sample.backupdb"), options, summary, error)) << error;
  return dir.File("sample.backupdb");
}

EvidenceRequest Request(const test::TempDir& dir) {
  EvidenceRequest request;
  request.source = Recording(dir);
  request.range = {kStart, kStart + 10};
  request.outDir = dir.File("out");
  return request;
}

bool AnyPartFile(const std::string& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".part") return true;
  }
  return false;
}

TEST(ExportFailureTest, AFullDiskLeavesPartFilesAndNoManifest) {
  test::TempDir dir;
  const EvidenceRequest request = Request(dir);
  const int outcome = test::RunWithFileSizeLimit(200000, [&] {
    const EvidenceResult result = ExportEvidence(request);
    return (result.status == EvidenceResult::Status::kFailed ? 1 : 0) | (!result.error.empty() ? 2 : 0) |
           (!result.partFiles.empty() ? 4 : 0);
  });
  EXPECT_EQ(outcome, 7);
  EXPECT_TRUE(AnyPartFile(request.outDir));
  EXPECT_FALSE(fs::exists(request.outDir + "/manifest.json"));
  EXPECT_FALSE(fs::exists(request.outDir + "/SHA256SUMS"));
  for (const auto& entry : fs::directory_iterator(request.outDir)) {
    EXPECT_EQ(entry.path().extension(), ".part") << entry.path();
  }
}

TEST(ExportFailureTest, AStopLeavesPartFilesAndSaysSo) {
  test::TempDir dir;
  const EvidenceRequest request = Request(dir);
  int asked = 0;
  EvidenceCallbacks callbacks;
  callbacks.stopRequested = [&] { return ++asked > 3; };
  const EvidenceResult result = ExportEvidence(request, callbacks);
  EXPECT_EQ(result.status, EvidenceResult::Status::kStopped);
  EXPECT_FALSE(result.partFiles.empty());
  EXPECT_TRUE(AnyPartFile(request.outDir));
  EXPECT_FALSE(fs::exists(request.outDir + "/manifest.json"));
}

TEST(ExportFailureTest, ProgressRisesToTheEnd) {
  test::TempDir dir;
  std::vector<double> seen;
  EvidenceCallbacks callbacks;
  callbacks.progress = [&](double fraction) { seen.push_back(fraction); };
  const EvidenceResult result = ExportEvidence(Request(dir), callbacks);
  ASSERT_EQ(result.status, EvidenceResult::Status::kDone) << result.error;
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(seen.back(), 1.0);
  EXPECT_EQ(result.files.size(), 4u);
}

}  // namespace
}  // namespace orvanto::evidence
