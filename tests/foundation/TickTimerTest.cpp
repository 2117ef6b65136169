/*
 * Tests TickTimer in two modes. In Manual mode, Step() runs a due callback on the caller's thread
 * and returns whether one ran; in the default mode, the timer's own thread calls back and Step()
 * does nothing. StartTimer takes a delay, a callback and whether to repeat, returns 1 when armed,
 * and replaces any timer already set; KillTimer returns 1 when it cancelled one. Resolution
 * requests are counted process-wide by HeldResolutionRequests.
 */
#include "foundation/TickTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace orvanto::foundation {

namespace {

TEST(TickTimer, SetResolutionClampsIntoTheCapabilities) {
  struct Case {
    unsigned asked, held;
  };
  // Resolutions are held within 1 through 1,000,000: 0 is raised to 1 and 2,000,000 is cut to
  // 1,000,000, while SetResolution still returns 0.
  for (const Case c : {Case{25, 25}, Case{0, 1}, Case{1, 1}, Case{1'000'000, 1'000'000},
                       Case{2'000'000, 1'000'000}}) {
    TickTimer timer(TickTimer::Mode::Manual);
    EXPECT_EQ(timer.SetResolution(c.asked), 0u);
    EXPECT_EQ(timer.Resolution(), c.held) << c.asked;
  }
}

TEST(TickTimer, HoldsOneResolutionRequestAndReleasesIt) {
  // The count is static, so it is compared with its value on entry rather than with zero.
  const int before = TickTimer::HeldResolutionRequests();
  {
    TickTimer timer(TickTimer::Mode::Manual);
    EXPECT_EQ(timer.Resolution(), 0u);
    timer.SetResolution(25);
    // Setting the resolution again, even to another value, keeps a single request; the destructor
    // gives it back.
    timer.SetResolution(25);
    EXPECT_EQ(TickTimer::HeldResolutionRequests(), before + 1);
    timer.SetResolution(10);
    EXPECT_EQ(TickTimer::HeldResolutionRequests(), before + 1);
    EXPECT_EQ(timer.Resolution(), 10u);
  }
  EXPECT_EQ(TickTimer::HeldResolutionRequests(), before);
}

TEST(TickTimer, ManualPeriodicTimerRunsOnEveryStepUntilKilled) {
  TickTimer timer(TickTimer::Mode::Manual);
  int calls = 0;
  bool insideSeen = false;
  EXPECT_FALSE(timer.Step());
  ASSERT_EQ(timer.StartTimer(25, [&] {
    ++calls;
    insideSeen = timer.InCallback();
  }, true), 1);
  EXPECT_NE(timer.TimerId(), 0u);
  EXPECT_TRUE(timer.Step());
  EXPECT_TRUE(timer.Step());
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(insideSeen);
  EXPECT_FALSE(timer.InCallback());

  // KillTimer returns 1 for a cancelled timer and 0 when none is set, and TimerId drops back to 0.
  EXPECT_EQ(timer.KillTimer(), 1);
  EXPECT_EQ(timer.TimerId(), 0u);
  EXPECT_FALSE(timer.Step());
  EXPECT_EQ(timer.KillTimer(), 0);
  EXPECT_EQ(calls, 2);
}

TEST(TickTimer, ManualOneShotRunsOnce) {
  TickTimer timer(TickTimer::Mode::Manual);
  int calls = 0;
  ASSERT_EQ(timer.StartTimer(5, [&] { ++calls; }, false), 1);
  EXPECT_TRUE(timer.Step());
  EXPECT_FALSE(timer.Step());
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(timer.KillTimer(), 0);  // nothing left to cancel
}

TEST(TickTimer, StartTimerReplacesTheTimerAlreadySet) {
  TickTimer timer(TickTimer::Mode::Manual);
  std::vector<int> calls;
  ASSERT_EQ(timer.StartTimer(25, [&] { calls.push_back(1); }, true), 1);
  const unsigned firstId = timer.TimerId();
  ASSERT_EQ(timer.StartTimer(25, [&] { calls.push_back(2); }, true), 1);
  // The replacement gets a new id and only its callback runs.
  EXPECT_NE(timer.TimerId(), firstId);
  timer.Step();
  EXPECT_EQ(calls, (std::vector<int>{2}));
}

TEST(TickTimer, RefusesDelaysOutsideTheCapabilitiesAndMissingCallbacks) {
  TickTimer timer(TickTimer::Mode::Manual);
  const auto nothing = [] {};
  EXPECT_EQ(timer.StartTimer(0, nothing, true), 0);
  // 1,000,001 is one past the largest delay; a refused start leaves no timer set.
  EXPECT_EQ(timer.StartTimer(1'000'001, nothing, true), 0);
  EXPECT_EQ(timer.StartTimer(25, TickTimer::Callback(), true), 0);
  EXPECT_EQ(timer.TimerId(), 0u);
  EXPECT_FALSE(timer.Step());
}

TEST(TickTimer, ACallbackMayKillItsOwnTimer) {
  TickTimer timer(TickTimer::Mode::Manual);
  int killed = -1;
  timer.StartTimer(25, [&] { killed = timer.KillTimer(); }, true);
  EXPECT_TRUE(timer.Step());
  EXPECT_EQ(killed, 1);
  EXPECT_FALSE(timer.Step());
}

TEST(TickTimer, StepDoesNothingOnAThreadTimer) {
  TickTimer timer;
  std::atomic<int> calls{0};
  // The long delay keeps the thread from firing while Step is checked.
  timer.StartTimer(1'000'000, [&] { ++calls; }, true);
  EXPECT_FALSE(timer.Step());
  EXPECT_EQ(calls, 0);
}

// Polls every millisecond with no time limit, so a timer that never fires hangs the test instead
// of failing it.
void WaitUntil(const std::function<bool()>& condition) {
  while (!condition()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// The real thread: callbacks happen, and none starts once KillTimer has returned.
TEST(TickTimer, ThreadCallbacksHappenAndStop) {
  TickTimer timer;
  std::atomic<int> calls{0};
  ASSERT_EQ(timer.StartTimer(1, [&] { ++calls; }, true), 1);
  WaitUntil([&] { return calls >= 3; });
  EXPECT_EQ(timer.KillTimer(), 1);
  // A callback already running when KillTimer returned may still finish; waiting for it keeps that
  // last count out of the comparison.
  WaitUntil([&] { return !timer.InCallback(); });
  const int afterKill = calls;
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(calls, afterKill);

  // The same timer starts again, and a callback may end its own timer.
  std::atomic<int> oneShots{0};
  ASSERT_EQ(timer.StartTimer(1, [&] { ++oneShots; }, false), 1);
  WaitUntil([&] { return oneShots == 1; });
  std::atomic<int> selfKills{0};
  // The callback adds KillTimer's result, so reaching 1 means it cancelled its own timer from the
  // timer thread.
  ASSERT_EQ(timer.StartTimer(1, [&] { selfKills += timer.KillTimer(); }, true), 1);
  WaitUntil([&] { return selfKills == 1; });
  WaitUntil([&] { return !timer.InCallback(); });
  EXPECT_EQ(timer.TimerId(), 0u);
}

// Destroying the timer must stop its thread: no call is counted in the 10 ms afterwards.
TEST(TickTimer, DestructionEndsARunningPeriodicTimer) {
  std::atomic<int> calls{0};
  {
    TickTimer timer;
    timer.StartTimer(1, [&] { ++calls; }, true);
    WaitUntil([&] { return calls >= 1; });
  }
  const int afterDestruction = calls;
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(calls, afterDestruction);
}

}  // namespace

}  // namespace orvanto::foundation
