// The carve on its worker thread: progress and the result arrive as tasks on the UI thread, and a worker
// destroyed while it runs stops the job and waits for it.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>

#include "foundation/Diagnostics.h"
#include "platform/HeadlessTaskQueue.h"
#include "recovery/CarveWorker.h"
#include "sample/RecorderDisk.h"
#include "support/DiskImages.h"

namespace orvanto::recovery {
namespace {

// Each image holds two groups with one older recording under the current one. loop_ stands in for
// the UI thread that the worker posts its tasks to.
class CarveWorkerTest : public ::testing::Test {
 protected:
  std::string Image() {
    sample::DiskImageOptions disk;
    disk.groups = 2;
    disk.overwritten = 1;
    return test::WriteImage(dir_.File("disk.img"), disk);
  }

  test::ScopedTimeZone utc_{"UTC0"};
  test::TempDir dir_;
  foundation::diag::Capture quiet_;
  platform::HeadlessTaskQueue loop_;
};

TEST_F(CarveWorkerTest, ReportsOnTheUiThread) {
  std::optional<CarveResult> finished;
  double scanned = 0;
  double written = 0;
  // The first callback receives progress and stores each phase's latest fraction. The second
  // receives the result. Both check that they run on the UI thread.
  CarveWorker worker(loop_, {[&](CarvePhase phase, double f) {
                               EXPECT_TRUE(loop_.IsUiThread());
                               (phase == CarvePhase::kScanning ? scanned : written) = f;
                             },
                             [&](const CarveResult& r) {
                               EXPECT_TRUE(loop_.IsUiThread());
                               finished = r;
                             }});
  const std::string image = Image();
  ASSERT_EQ(worker.Begin({image, dir_.File("out"), {}, false}), 0);
  // A second Begin while the first job runs is refused with -1.
  EXPECT_EQ(worker.Begin({image, dir_.File("other"), {}, false}), -1) << "one job at a time";
  // Runs the loop, delivering posted tasks, until the result has arrived or two minutes pass.
  ASSERT_TRUE(loop_.RunUntil([&] { return finished.has_value(); }, std::chrono::minutes(2)));
  EXPECT_EQ(finished->status, CarveResult::Status::kDone) << finished->error;
  EXPECT_GT(finished->Count(GopStatus::kRecovered), 0u);
  // The last progress reported in each phase is exactly 1.0.
  EXPECT_DOUBLE_EQ(scanned, 1.0);
  EXPECT_DOUBLE_EQ(written, 1.0);
}

TEST_F(CarveWorkerTest, DestroyedWhileRunningItStopsAndWaits) {
  const std::string image = Image();
  bool finished = false;
  {
    CarveWorker worker(loop_, {{}, [&](const CarveResult&) { finished = true; }});
    ASSERT_EQ(worker.Begin({image, dir_.File("out"), {}, true}), 0);
  }
  // Tasks still queued are delivered after the worker is gone. The result callback must not fire,
  // and no checksum file may exist because the job was stopped.
  loop_.DeliverPending();
  EXPECT_FALSE(finished) << "the result of a worker that is gone is dropped";
  EXPECT_FALSE(std::filesystem::exists(dir_.File("out/SHA256SUMS")));
}

}  // namespace
}  // namespace orvanto::recovery
