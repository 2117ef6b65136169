/*
 * Exercises HeadlessMessageLoop through Window subclasses: posts queue until the UI thread
 * delivers them with DeliverPending or RunUntil, in batches and in posting order. SendMessage runs
 * at once on the UI thread, and from any other thread it queues and blocks its caller.
 * RecordingWindow logs each message and its thread and returns twice wParam, so a send's result
 * shows that its handler ran.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "platform/HeadlessMessageLoop.h"
#include "platform/Window.h"

namespace orvanto::platform {
namespace {

using namespace std::chrono_literals;

constexpr auto kPatience = 30s;  // only reached when something is broken

// Records what it receives and on which thread; answers a sent message with wParam * 2.
class RecordingWindow : public Window {
 public:
  using Window::Window;

  std::vector<Message> received;
  std::vector<std::thread::id> threads;
  std::function<void(const Message&)> onMessage;

 protected:
  intptr_t OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) override {
    received.push_back(Message{msg, wParam, lParam});
    threads.push_back(std::this_thread::get_id());
    // The hook runs after recording, so it sees the message as received.back() and may post, send
    // or destroy windows in the middle of a batch.
    if (onMessage) onMessage(received.back());
    return static_cast<intptr_t>(wParam * 2);
  }
};

std::vector<uint32_t> Ids(const RecordingWindow& window) {
  std::vector<uint32_t> ids;
  for (const Message& message : window.received) ids.push_back(message.id);
  return ids;
}

// Nothing is handled at post time; DeliverPending returns the number handled, and the order across
// both windows follows the single posting sequence a, b, a.
TEST(HeadlessMessageLoopTest, DeliversPostedMessagesLaterInPostingOrder) {
  HeadlessMessageLoop loop;
  RecordingWindow a(loop);
  RecordingWindow b(loop);
  a.PostMessage(msg::kEndOfData);
  b.PostMessage(msg::kPositionChanged, 7, -3);
  a.PostMessage(msg::kClose);
  EXPECT_TRUE(a.received.empty());
  EXPECT_EQ(loop.PendingCount(), 3u);

  std::vector<const Window*> order;
  a.onMessage = [&](const Message&) { order.push_back(&a); };
  b.onMessage = [&](const Message&) { order.push_back(&b); };
  EXPECT_EQ(loop.DeliverPending(), 3u);
  EXPECT_EQ(order, (std::vector<const Window*>{&a, &b, &a}));
  EXPECT_EQ(Ids(a), (std::vector<uint32_t>{0x4C8, 0x10}));
  ASSERT_EQ(b.received.size(), 1u);
  EXPECT_EQ(b.received[0].id, 0x52Cu);
  EXPECT_EQ(b.received[0].wParam, 7u);
  EXPECT_EQ(b.received[0].lParam, -3);
  EXPECT_EQ(loop.PendingCount(), 0u);
}

// A post made from inside a handler lands after the batch being delivered, so the first call
// handles only message 1 and leaves 2 pending.
TEST(HeadlessMessageLoopTest, MessagesPostedWhileDeliveringWaitForTheNextCall) {
  HeadlessMessageLoop loop;
  RecordingWindow window(loop);
  window.onMessage = [&](const Message& message) {
    if (message.id == 1) window.PostMessage(2);
  };
  window.PostMessage(1);
  EXPECT_EQ(loop.DeliverPending(), 1u);
  EXPECT_EQ(loop.PendingCount(), 1u);
  EXPECT_EQ(loop.DeliverPending(), 1u);
  EXPECT_EQ(Ids(window), (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(loop.DeliverPending(), 0u);
}

// Four workers post 2000 messages each, 8000 in all, carrying the thread index in wParam and a
// per-thread counter in lParam.
TEST(HeadlessMessageLoopTest, PostsFromOtherThreadsArriveOnTheUiThreadInEachThreadsOrder) {
  constexpr uintptr_t kThreads = 4;
  constexpr uintptr_t kPerThread = 2000;
  HeadlessMessageLoop loop;
  RecordingWindow window(loop);
  std::vector<std::thread> workers;
  for (uintptr_t t = 0; t < kThreads; ++t) {
    workers.emplace_back([&, t] {
      for (uintptr_t i = 0; i < kPerThread; ++i) window.PostMessage(msg::kPositionChanged, t, static_cast<intptr_t>(i));
    });
  }
  const bool all = loop.RunUntil([&] { return window.received.size() == kThreads * kPerThread; }, kPatience);
  for (std::thread& worker : workers) worker.join();
  ASSERT_TRUE(all);

  // Threads interleave freely, so only each thread's own order is checked: next[t] is the lParam
  // expected next from thread t, e.g. thread 2's third message must carry 2.
  std::vector<intptr_t> next(kThreads, 0);
  for (const Message& message : window.received) {
    ASSERT_LT(message.wParam, kThreads);
    EXPECT_EQ(message.lParam, next[message.wParam]++);
  }
  // Every handler call ran on the test thread, the one IsUiThread accepts.
  for (std::thread::id id : window.threads) EXPECT_EQ(id, std::this_thread::get_id());
}

// On the UI thread a send skips the queue, so the earlier post of 1 is still pending and only the
// sent message has been handled, returning 21 * 2 = 42.
TEST(HeadlessMessageLoopTest, SendOnTheUiThreadIsHandledAtOnce) {
  HeadlessMessageLoop loop;
  RecordingWindow window(loop);
  window.PostMessage(1);
  EXPECT_EQ(window.SendMessage(msg::kPaneDoubleClicked, 21), 42);
  EXPECT_EQ(Ids(window), (std::vector<uint32_t>{msg::kPaneDoubleClicked}));
  EXPECT_EQ(loop.PendingCount(), 1u);
}

// From a worker the send is queued behind that worker's earlier post, runs on the UI thread, and
// hands back 50 * 2 = 100.
TEST(HeadlessMessageLoopTest, SendFromAWorkerRunsOnTheUiThreadAfterEarlierPostsAndReturnsTheResult) {
  HeadlessMessageLoop loop;
  RecordingWindow window(loop);
  std::atomic<intptr_t> result{-1};
  std::thread worker([&] {
    window.PostMessage(1);
    result = window.SendMessage(2, 50);
  });
  ASSERT_TRUE(loop.RunUntil([&] { return result.load() != -1; }, kPatience));
  worker.join();
  EXPECT_EQ(result.load(), 100);
  EXPECT_EQ(Ids(window), (std::vector<uint32_t>{1, 2}));
  for (std::thread::id id : window.threads) EXPECT_EQ(id, std::this_thread::get_id());
}

// Destroying a window purges its queued messages at once, so three pending become one.
TEST(HeadlessMessageLoopTest, ADestroyedWindowGetsNothing) {
  HeadlessMessageLoop loop;
  RecordingWindow survivor(loop);
  auto doomed = std::make_unique<RecordingWindow>(loop);
  doomed->PostMessage(1);
  survivor.PostMessage(2);
  doomed->PostMessage(3);
  doomed.reset();
  EXPECT_EQ(loop.PendingCount(), 1u);
  EXPECT_EQ(loop.DeliverPending(), 1u);
  EXPECT_EQ(Ids(survivor), (std::vector<uint32_t>{2}));
}

// The closer's handler destroys doomed before doomed's message comes up, so that message is
// skipped and not counted, and the batch reports 1.
TEST(HeadlessMessageLoopTest, AWindowDestroyedByAnEarlierHandlerInTheSameBatchGetsNothing) {
  HeadlessMessageLoop loop;
  RecordingWindow closer(loop);
  auto doomed = std::make_unique<RecordingWindow>(loop);
  closer.onMessage = [&](const Message&) { doomed.reset(); };
  closer.PostMessage(msg::kClose);
  doomed->PostMessage(1);
  EXPECT_EQ(loop.DeliverPending(), 1u);
  EXPECT_EQ(doomed, nullptr);
  EXPECT_EQ(loop.PendingCount(), 0u);
}

// The worker blocks in SendMessage; destroying the target while the message is still queued wakes
// it with 0 and leaves nothing to deliver.
TEST(HeadlessMessageLoopTest, ASendToAWindowDestroyedBeforeDeliveryReleasesTheSenderWithZero) {
  HeadlessMessageLoop loop;
  auto doomed = std::make_unique<RecordingWindow>(loop);
  std::atomic<intptr_t> result{-1};
  std::thread worker([&] { result = doomed->SendMessage(1, 5); });
  while (loop.PendingCount() == 0) std::this_thread::yield();  // queued, not delivered
  doomed.reset();
  worker.join();
  EXPECT_EQ(result.load(), 0);
  EXPECT_EQ(loop.DeliverPending(), 0u);
}

// Destroying the loop while a worker waits in RunOnUiThreadAndWait makes that call return false
// without running the function.
TEST(HeadlessMessageLoopTest, DestroyingTheLoopReleasesAThreadWaitingForTheUiThread) {
  auto loop = std::make_unique<HeadlessMessageLoop>();
  std::atomic<int> outcome{-1};
  bool ran = false;
  std::thread worker([&] {
    outcome = loop->RunOnUiThreadAndWait([&] { ran = true; }, nullptr) ? 1 : 0;
  });
  while (loop->PendingCount() == 0) std::this_thread::yield();
  loop.reset();
  worker.join();
  EXPECT_EQ(outcome.load(), 0);
  EXPECT_FALSE(ran);
}

// DeliverPending from a thread other than the UI thread delivers nothing and returns 0, leaving
// the message for the UI thread.
TEST(HeadlessMessageLoopTest, OnlyTheUiThreadDelivers) {
  HeadlessMessageLoop loop;
  RecordingWindow window(loop);
  window.PostMessage(1);
  size_t deliveredElsewhere = 99;
  bool uiThreadElsewhere = true;
  std::thread other([&] {
    deliveredElsewhere = loop.DeliverPending();
    uiThreadElsewhere = loop.IsUiThread();
  });
  other.join();
  EXPECT_EQ(deliveredElsewhere, 0u);
  EXPECT_FALSE(uiThreadElsewhere);
  EXPECT_TRUE(loop.IsUiThread());
  EXPECT_EQ(loop.DeliverPending(), 1u);
}

TEST(HeadlessMessageLoopTest, RunUntilReportsATimeout) {
  HeadlessMessageLoop loop;
  EXPECT_FALSE(loop.RunUntil([] { return false; }, 10ms));
}

// The notification struct travels by address in lParam and lives on the caller's stack, so the
// receiver may use it only while the send lasts.
TEST(HeadlessMessageLoopTest, PaneGridNotificationTravelsAsAPointerWhileTheSendLasts) {
  HeadlessMessageLoop loop;
  RecordingWindow grid(loop);
  struct MainWindow : Window {
    using Window::Window;
    PaneGridNotify seen;
    intptr_t OnMessage(uint32_t msg, uintptr_t, intptr_t lParam) override {
      if (msg != msg::kNotify || NotifyHeaderOf(lParam)->code != notify::kLayoutChanged) return -1;
      // The payload is copied out because the pointer in lParam is valid only until SendMessage
      // returns.
      seen = *NotifyPayloadOf<PaneGridNotify>(lParam);
      return 0;
    }
  } main(loop);
  const PaneGridNotify sent{{&grid, notify::kPaneGridControlId, notify::kLayoutChanged}, 2, 4};
  EXPECT_EQ(main.SendMessage(msg::kNotify, sent.header.controlId, NotifyParam(sent)), 0);
  EXPECT_EQ(main.seen.header.from, &grid);
  EXPECT_EQ(main.seen.header.controlId, 300u);
  EXPECT_EQ(main.seen.layout, 2);
  EXPECT_EQ(main.seen.firstVisiblePane, 4);
}

}  // namespace
}  // namespace orvanto::platform
