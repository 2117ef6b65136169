// How late the periodic timer's callbacks come: 400 callbacks of a 25 ms timer (the playback tick),
// each measured against its ideal time start + k × 25 ms.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <numeric>
#include <vector>

#include "foundation/TickTimer.h"

using namespace orvanto;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCallbacks = 400;
constexpr unsigned kPeriodMs = 25;

void BM_PeriodicTimerLateness(benchmark::State& state) {
  std::vector<double> latenessMs(kCallbacks);
  for (auto _ : state) {
    std::promise<void> done;
    int count = 0;
    orvanto::foundation::TickTimer timer;  // after what its callback uses: destroyed (and joined) first
    timer.SetResolution(kPeriodMs);
    const Clock::time_point start = Clock::now();
    timer.StartTimer(kPeriodMs, [&] {
      const Clock::time_point ideal = start + std::chrono::milliseconds(kPeriodMs) * (count + 1);
      const std::chrono::duration<double, std::milli> late = Clock::now() - ideal;
      latenessMs[static_cast<size_t>(count)] = late.count();
      if (++count == kCallbacks) {
        timer.KillTimer();
        done.set_value();
      }
    }, true);
    done.get_future().wait();
  }
  state.counters["mean_late_ms"] = std::accumulate(latenessMs.begin(), latenessMs.end(), 0.0) / kCallbacks;
  state.counters["worst_late_ms"] = *std::max_element(latenessMs.begin(), latenessMs.end());
  state.counters["callbacks"] = kCallbacks;
}
BENCHMARK(BM_PeriodicTimerLateness)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
