#include "foundation/WorkerThread.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace orvanto::foundation {

namespace {

// What a worker reports, owned by the test so that it outlives the worker.
struct Report {
  std::atomic<bool> entered{false};
  std::atomic<bool> finished{false};
  std::atomic<bool> stopRequestedAtEntry{true};
  std::atomic<int> nice{0};
  std::atomic<int> runs{0};
};

// Polls the stop flag until asked to stop. Its Run uses its own member, so it stops and joins in its
// own destructor: the base destructor would be too late for that member.
class PollingWorker : public WorkerThread {
 public:
  explicit PollingWorker(Report& report) : report_(report) {}
  ~PollingWorker() override {
    Stop();
    Join();
  }

 protected:
  void Run() override {
    report_.stopRequestedAtEntry = IsStopRequested();
    report_.nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    ++report_.runs;
    report_.entered = true;
    while (!IsStopRequested()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    report_.finished = true;
  }

 private:
  Report& report_;
};

// Ends by itself.
class OneShotWorker : public WorkerThread {
 public:
  explicit OneShotWorker(Report& report) : report_(report) {}
  ~OneShotWorker() override {
    Stop();
    Join();
  }

 protected:
  void Run() override { ++report_.runs; }

 private:
  Report& report_;
};

void WaitFor(const std::atomic<bool>& flag) {
  while (!flag) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TEST(WorkerThread, DestructionStopsAndWaitsForTheRun) {
  Report report;
  {
    PollingWorker worker(report);
    EXPECT_TRUE(worker.IsStopRequested());
    EXPECT_FALSE(worker.IsRunning());
    ASSERT_EQ(worker.Start(), 0);
    EXPECT_TRUE(worker.IsRunning());  // at once, not only when the thread gets going
    WaitFor(report.entered);
    EXPECT_FALSE(worker.IsStopRequested());
  }
  EXPECT_TRUE(report.finished);
  EXPECT_FALSE(report.stopRequestedAtEntry);
}

TEST(WorkerThread, StopThenJoin) {
  Report report;
  PollingWorker worker(report);
  ASSERT_EQ(worker.Start(), 0);
  WaitFor(report.entered);
  worker.Stop();
  EXPECT_TRUE(worker.IsStopRequested());
  EXPECT_EQ(worker.Join(), 0);
  EXPECT_TRUE(report.finished);
  EXPECT_FALSE(worker.IsRunning());
  EXPECT_EQ(worker.Join(), 0);  // nothing left to wait for
}

TEST(WorkerThread, RunsOneNiceStepBelowTheStartingThread) {
  const int ownNice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
  if (ownNice >= 19) {
    GTEST_SKIP() << "already at the lowest priority";
  }
  Report report;
  PollingWorker worker(report);
  ASSERT_EQ(worker.Start(), 0);
  WaitFor(report.entered);
  EXPECT_EQ(report.nice, ownNice + 1);
  EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), ownNice);  // the caller keeps its own
}

TEST(WorkerThread, AFinishedThreadCanStartAgain) {
  Report report;
  OneShotWorker worker(report);
  ASSERT_EQ(worker.Start(), 0);
  worker.Join();
  EXPECT_FALSE(worker.IsRunning());
  ASSERT_EQ(worker.Start(), 0);
  worker.Join();
  EXPECT_EQ(report.runs, 2);
}

TEST(WorkerThread, NeverStartedJoinsAtOnce) {
  Report report;
  OneShotWorker worker(report);
  EXPECT_EQ(worker.Join(), 0);
  EXPECT_EQ(report.runs, 0);
}

}  // namespace

}  // namespace orvanto::foundation
