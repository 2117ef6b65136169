// The disk dialog's reads on their worker: one at a time in order, moot requests neither run nor
// answered, and a worker destroyed while a read blocks returns at once and leaves the read to end alone.

#include "playback/DiskBrowserWorker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/Diagnostics.h"
#include "platform/HeadlessTaskQueue.h"
#include "support/Gate.h"
#include "support/TestSupport.h"

namespace orvanto::playback {

namespace {

// A browser that reads nothing: each read says what it was asked in its message, notes the call, and
// may stop at a gate first. It tells when it is destroyed.
class FakeBrowser final : public DiskBrowser {
 public:
  struct Probe {
    std::shared_ptr<test::Gate> gate;  // where the read named `blockIn` stops
    std::string blockIn;
    test::Event gone;
    std::mutex mutex;
    std::vector<std::string> calls;
  };

  FakeBrowser(const test::TempDir& dir, std::shared_ptr<Probe> probe)
      : DiskBrowser(recdb::DriveTable({}, dir.File("no-block-devices")), {dir.File("none.csv"), dir.File("none")}),
        probe_(std::move(probe)) {}
  ~FakeBrowser() override { probe_->gone.Set(); }

  const std::vector<std::string>& Scan() override {
    Call("scan");
    return disks_;
  }
  Selection Select(int n, std::string& message) override {
    message = Call("select " + std::to_string(n));
    return Selection::kFailed;
  }
  bool QueryMonth(int year, int month, std::string& message) override {
    message = Call("month " + std::to_string(year) + "-" + std::to_string(month));
    return false;
  }
  bool QueryDay(int year, int month, int day, std::string& message) override {
    message = Call("day " + std::to_string(year) + "-" + std::to_string(month) + "-" + std::to_string(day));
    return false;
  }

 private:
  std::string Call(const std::string& call) {
    {
      std::lock_guard lock(probe_->mutex);
      probe_->calls.push_back(call);
    }
    if (call == probe_->blockIn) {
      probe_->gate->Pass();
    }
    return call;
  }

  std::shared_ptr<Probe> probe_;
  const std::vector<std::string> disks_{"one", "two"};
};

class DiskBrowserWorkerTest : public ::testing::Test {
 protected:
  std::unique_ptr<DiskBrowserWorker> Worker(const std::string& blockIn) {
    probe_->blockIn = blockIn;
    DiskBrowserWorker::Listener listener{
        [this](const std::vector<std::string>& disks) { answers_.push_back("scan " + std::to_string(disks.size())); },
        [this](const DiskLoad& load) { answers_.push_back(load.message); },
        [this](const MonthSummary& summary) { answers_.push_back(summary.message); },
        [this](const DaySummary& summary) { answers_.push_back(summary.message); },
        [this](bool busy) { busy_.push_back(busy); },
    };
    return std::make_unique<DiskBrowserWorker>(loop_, std::make_unique<FakeBrowser>(dir_, probe_), listener);
  }
  std::vector<std::string> Calls() {
    std::lock_guard lock(probe_->mutex);
    return probe_->calls;
  }

  test::TempDir dir_;
  foundation::diag::Capture quiet_;  // the missing time-zone files
  platform::HeadlessTaskQueue loop_;
  std::shared_ptr<FakeBrowser::Probe> probe_ = std::make_shared<FakeBrowser::Probe>();
  std::shared_ptr<test::Gate> gate_ = probe_->gate = std::make_shared<test::Gate>();
  std::vector<std::string> answers_;
  std::vector<bool> busy_;
};

TEST_F(DiskBrowserWorkerTest, RequestsRunInOrderAndMootOnesAreNeitherRunNorAnswered) {
  auto worker = Worker("select 1");
  worker->Select(1);
  ASSERT_TRUE(gate_->arrived.Wait());
  worker->QueryMonth(2025, 5);
  worker->QueryMonth(2025, 6);    // the waiting May is moot
  worker->QueryDay(2025, 6, 1);
  worker->Select(2);              // June and its day are moot; so is the running selection's answer
  worker->QueryMonth(2025, 7);
  worker->QueryDay(2025, 7, 2);
  worker->QueryDay(2025, 7, 3);   // the waiting day 2 is moot
  EXPECT_TRUE(worker->Busy());
  EXPECT_TRUE(answers_.empty());
  gate_->Open();
  ASSERT_TRUE(loop_.RunUntil([&] { return !worker->Busy(); }, std::chrono::minutes(2)));
  EXPECT_EQ(Calls(), (std::vector<std::string>{"select 1", "select 2", "month 2025-7", "day 2025-7-3"}));
  EXPECT_EQ(answers_, (std::vector<std::string>{"select 2", "month 2025-7", "day 2025-7-3"}));
  EXPECT_EQ(busy_, (std::vector<bool>{true, false}));

  // A month asked after a day leaves the day shown: both are answered.
  answers_.clear();
  worker->QueryDay(2025, 7, 4);
  worker->QueryMonth(2025, 8);
  ASSERT_TRUE(loop_.RunUntil([&] { return !worker->Busy(); }, std::chrono::minutes(2)));
  EXPECT_EQ(answers_, (std::vector<std::string>{"day 2025-7-4", "month 2025-8"}));
}

TEST_F(DiskBrowserWorkerTest, DestroyedWhileAReadBlocksItReturnsAtOnceAndTheReadEndsAlone) {
  auto worker = Worker("scan");
  worker->Scan();
  worker->Select(1);
  ASSERT_TRUE(gate_->arrived.Wait());
  worker.reset();  // would hang here if it waited for the read
  EXPECT_FALSE(probe_->gone.IsSet());
  gate_->Open();
  ASSERT_TRUE(probe_->gone.Wait());  // the thread ended the read and freed the browser
  EXPECT_EQ(loop_.DeliverPending(), 0u);
  EXPECT_EQ(Calls(), std::vector<std::string>{"scan"});
  EXPECT_TRUE(answers_.empty());
}

TEST_F(DiskBrowserWorkerTest, AnIdleWorkerGoesWithItsBrowser) {
  auto worker = Worker("");
  worker->Scan();
  ASSERT_TRUE(loop_.RunUntil([&] { return !worker->Busy(); }, std::chrono::minutes(2)));
  EXPECT_EQ(answers_, std::vector<std::string>{"scan 2"});
  worker.reset();
  EXPECT_TRUE(probe_->gone.IsSet());  // the disk is closed when the dialog goes
}

}  // namespace

}  // namespace orvanto::playback
