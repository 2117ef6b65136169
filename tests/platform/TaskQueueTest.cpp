/*
 * Mirrors the message-loop tests for HeadlessTaskQueue, where tasks are closures tied to a
 * TaskOwner instead of messages sent to windows. Recorder posts numbered tasks through its owner
 * and logs each number and the thread that ran it. The UI thread runs queued tasks in batches,
 * RunOnUiThreadAndWait runs inline there and otherwise queues and blocks, and destroying an owner
 * or the queue drops its pending tasks.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "platform/HeadlessTaskQueue.h"

namespace orvanto::platform {
namespace {

using namespace std::chrono_literals;

constexpr auto kPatience = 30s;  // only reached when something is broken

// An owner that records the tasks it runs (by number) and on which thread.
class Recorder {
 public:
  explicit Recorder(TaskQueue& tasks) : owner(tasks) {}

  void Post(int n, std::function<void()> then = {}) {
    // The task captures this; the dropped-owner tests check that destroying the Recorder, and with
    // it owner, removes such tasks before they can run.
    owner.Post([this, n, then] {
      ran.push_back(n);
      threads.push_back(std::this_thread::get_id());
      if (then) then();
    });
  }

  TaskOwner owner;
  std::vector<int> ran;
  std::vector<std::thread::id> threads;
};

TEST(HeadlessTaskQueueTest, RunsPostedTasksLaterInPostingOrder) {
  HeadlessTaskQueue tasks;
  Recorder a(tasks);
  Recorder b(tasks);
  std::vector<const Recorder*> order;
  a.Post(1, [&] { order.push_back(&a); });
  b.Post(2, [&] { order.push_back(&b); });
  a.Post(3, [&] { order.push_back(&a); });
  EXPECT_TRUE(a.ran.empty());
  EXPECT_EQ(tasks.PendingCount(), 3u);
  EXPECT_EQ(tasks.DeliverPending(), 3u);
  EXPECT_EQ(order, (std::vector<const Recorder*>{&a, &b, &a}));
  EXPECT_EQ(a.ran, (std::vector<int>{1, 3}));
  EXPECT_EQ(b.ran, (std::vector<int>{2}));
  EXPECT_EQ(tasks.PendingCount(), 0u);
}

TEST(HeadlessTaskQueueTest, TasksPostedWhileRunningWaitForTheNextCall) {
  HeadlessTaskQueue tasks;
  Recorder owner(tasks);
  // Task 1 posts task 2 while it runs, and that new task waits for the next DeliverPending call.
  owner.Post(1, [&] { owner.Post(2); });
  EXPECT_EQ(tasks.DeliverPending(), 1u);
  EXPECT_EQ(tasks.PendingCount(), 1u);
  EXPECT_EQ(tasks.DeliverPending(), 1u);
  EXPECT_EQ(owner.ran, (std::vector<int>{1, 2}));
  EXPECT_EQ(tasks.DeliverPending(), 0u);
}

TEST(HeadlessTaskQueueTest, PostsFromOtherThreadsRunOnTheUiThreadInEachThreadsOrder) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 2000;
  HeadlessTaskQueue tasks;
  Recorder owner(tasks);
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) owner.Post(t * kPerThread + i);
    });
  }
  const bool all = tasks.RunUntil([&] { return owner.ran.size() == size_t{kThreads * kPerThread}; }, kPatience);
  for (std::thread& worker : workers) worker.join();
  ASSERT_TRUE(all);
  std::vector<int> next(kThreads, 0);
  for (const int n : owner.ran) {
    // Numbers were posted as t * 2000 + i, so 4005 decodes to thread 2, index 5; each thread's
    // indices must appear as 0, 1, 2 and so on, whatever the interleaving.
    EXPECT_EQ(n % kPerThread, next[static_cast<size_t>(n / kPerThread)]++);
  }
  for (std::thread::id id : owner.threads) EXPECT_EQ(id, std::this_thread::get_id());
}

// On the UI thread the function runs inline and the call returns true, while task 1 stays queued
// and unrun.
TEST(HeadlessTaskQueueTest, RunAndWaitOnTheUiThreadRunsAtOnce) {
  HeadlessTaskQueue tasks;
  Recorder owner(tasks);
  owner.Post(1);
  bool ran = false;
  EXPECT_TRUE(owner.owner.RunOnUiThreadAndWait([&] { ran = true; }));
  EXPECT_TRUE(ran);
  EXPECT_TRUE(owner.ran.empty());
  EXPECT_EQ(tasks.PendingCount(), 1u);
}

// From a worker the wait returns true only after the function has run on the UI thread, behind the
// task 1 posted just before.
TEST(HeadlessTaskQueueTest, RunAndWaitFromAWorkerRunsOnTheUiThreadAfterEarlierPosts) {
  HeadlessTaskQueue tasks;
  Recorder owner(tasks);
  std::atomic<int> result{-1};
  std::thread worker([&] {
    owner.Post(1);
    result = owner.owner.RunOnUiThreadAndWait([&] { owner.ran.push_back(2); }) ? 1 : 0;
  });
  ASSERT_TRUE(tasks.RunUntil([&] { return result.load() != -1; }, kPatience));
  worker.join();
  EXPECT_EQ(result.load(), 1);
  EXPECT_EQ(owner.ran, (std::vector<int>{1, 2}));
}

// Destroying an owner removes both of its queued tasks at once, so only the survivor's task
// remains to run.
TEST(HeadlessTaskQueueTest, ADestroyedOwnersTasksAreDropped) {
  HeadlessTaskQueue tasks;
  Recorder survivor(tasks);
  auto doomed = std::make_unique<Recorder>(tasks);
  doomed->Post(1);
  survivor.Post(2);
  doomed->Post(3);
  doomed.reset();
  EXPECT_EQ(tasks.PendingCount(), 1u);
  EXPECT_EQ(tasks.DeliverPending(), 1u);
  EXPECT_EQ(survivor.ran, (std::vector<int>{2}));
}

// The first task destroys doomed, so doomed's task in the same batch is skipped and not counted.
TEST(HeadlessTaskQueueTest, AnOwnerDestroyedByAnEarlierTaskInTheSameBatchGetsNothing) {
  HeadlessTaskQueue tasks;
  Recorder closer(tasks);
  auto doomed = std::make_unique<Recorder>(tasks);
  closer.Post(1, [&] { doomed.reset(); });
  doomed->Post(2);
  EXPECT_EQ(tasks.DeliverPending(), 1u);
  EXPECT_EQ(doomed, nullptr);
  EXPECT_EQ(tasks.PendingCount(), 0u);
}

// A worker waiting on an owner that is destroyed while its function is still queued is released
// with false.
TEST(HeadlessTaskQueueTest, AWaitForAnOwnerDestroyedBeforeItRanIsReleasedAsDropped) {
  HeadlessTaskQueue tasks;
  auto doomed = std::make_unique<Recorder>(tasks);
  std::atomic<int> result{-1};
  std::thread worker([&] { result = doomed->owner.RunOnUiThreadAndWait([] {}) ? 1 : 0; });
  while (tasks.PendingCount() == 0) std::this_thread::yield();  // queued, not run
  doomed.reset();
  worker.join();
  EXPECT_EQ(result.load(), 0);
  EXPECT_EQ(tasks.DeliverPending(), 0u);
}

// The queue's own RunOnUiThreadAndWait, here with nullptr as second argument, returns false and
// never runs the function when the queue is destroyed first.
TEST(HeadlessTaskQueueTest, DestroyingTheQueueReleasesAThreadWaitingForTheUiThread) {
  auto tasks = std::make_unique<HeadlessTaskQueue>();
  std::atomic<int> outcome{-1};
  bool ran = false;
  std::thread worker([&] { outcome = tasks->RunOnUiThreadAndWait([&] { ran = true; }, nullptr) ? 1 : 0; });
  while (tasks->PendingCount() == 0) std::this_thread::yield();
  tasks.reset();
  worker.join();
  EXPECT_EQ(outcome.load(), 0);
  EXPECT_FALSE(ran);
}

// A call from another thread runs nothing and IsUiThread is false there, so the task waits for the
// test thread.
TEST(HeadlessTaskQueueTest, OnlyTheUiThreadRunsTasks) {
  HeadlessTaskQueue tasks;
  Recorder owner(tasks);
  owner.Post(1);
  size_t ranElsewhere = 99;
  bool uiThreadElsewhere = true;
  std::thread other([&] {
    ranElsewhere = tasks.DeliverPending();
    uiThreadElsewhere = tasks.IsUiThread();
  });
  other.join();
  EXPECT_EQ(ranElsewhere, 0u);
  EXPECT_FALSE(uiThreadElsewhere);
  EXPECT_TRUE(tasks.IsUiThread());
  EXPECT_EQ(tasks.DeliverPending(), 1u);
}

TEST(HeadlessTaskQueueTest, RunUntilReportsATimeout) {
  HeadlessTaskQueue tasks;
  EXPECT_FALSE(tasks.RunUntil([] { return false; }, 10ms));
}

}  // namespace
}  // namespace orvanto::platform
