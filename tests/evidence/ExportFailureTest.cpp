// An export that cannot finish: a full disk and a stop leave .part files and no manifest.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "evidence/EvidenceExport.h"
#include "foundation/FolderLock.h"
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

// The export's files are named by the folder's contents at each step: killed anywhere, a folder without
// SHA256SUMS holds no complete-looking export, and a job into it says what is there.
TEST(ExportFailureTest, AKilledExportNeverLooksComplete) {
  test::TempDir dir;
  EvidenceRequest request = Request(dir);
  const std::vector<std::string> names = {EvidenceFileName(0, request.range, ContainerFormat::kMkv),
                                          EvidenceFileName(1, request.range, ContainerFormat::kMkv), "manifest.json"};
  // Killed while reading (0), then at each step of the end: every file complete as .part (1), the sums
  // written (2), each of the three files renamed (3 to 5), SHA256SUMS renamed (6); 7 runs to the end.
  for (int killAt = 0; killAt <= 7; ++killAt) {
    SCOPED_TRACE(testing::Message() << "killed at step " << killAt);
    request.outDir = dir.File("out-" + std::to_string(killAt));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int step = 0;
      EvidenceCallbacks callbacks;
      callbacks.progress = [&](double) {
        if (killAt == 0) ::raise(SIGKILL);
      };
      callbacks.phaseReached = [&](ExportPhase) {
        if (++step == killAt) ::raise(SIGKILL);
      };
      ExportEvidence(request, callbacks);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL, killAt <= 6);
    std::set<std::string> held;
    for (const auto& entry : fs::directory_iterator(request.outDir)) held.insert(entry.path().filename().string());
    const bool sums = held.count("SHA256SUMS") > 0;
    EXPECT_EQ(sums, killAt >= 6);
    for (const std::string& name : names) {
      // A final name only once every part is complete and the sums are written beside it.
      if (held.count(name) > 0 && !sums) {
        EXPECT_GE(killAt, 3) << name;
        EXPECT_EQ(held.count("SHA256SUMS.part"), 1u) << name;
      }
    }
    if (killAt >= 1) {
      EXPECT_TRUE(held.count(names[0]) > 0 || held.count(names[0] + ".part") > 0);
    }
    // Killed while reading, it may have left nothing yet: then the folder is free for the next job.
    const EvidenceResult again = ExportEvidence(request);
    EXPECT_EQ(again.status, held.empty() ? EvidenceResult::Status::kDone : EvidenceResult::Status::kFailed);
    if (!held.empty()) {
      EXPECT_NE(again.error.find(sums ? "holds an earlier export" : "holds an interrupted export"), std::string::npos)
          << again.error;
    }
  }
}

// One job at a time into a folder: a second one, here or in another process, is refused.
TEST(ExportFailureTest, ASecondJobIntoTheFolderIsRefused) {
  test::TempDir dir;
  const EvidenceRequest request = Request(dir);
  fs::create_directories(request.outDir);
  {
    foundation::FolderLock running;
    std::string reason;
    ASSERT_TRUE(running.Take(request.outDir, reason)) << reason;
    const EvidenceResult refused = ExportEvidence(request);
    EXPECT_EQ(refused.status, EvidenceResult::Status::kFailed);
    EXPECT_NE(refused.error.find("is in use by another export or copy"), std::string::npos) << refused.error;
  }
  EXPECT_EQ(ExportEvidence(request).status, EvidenceResult::Status::kDone);
}

}  // namespace
}  // namespace orvanto::evidence
