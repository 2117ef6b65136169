// The playback engine alone: a 16-channel sample recording played forward at x1 on the manual clock
// from open to end, frames handed to a presenter that does nothing. Reports presented frames per CPU
// second and how many times faster than real time the engine runs. And the player's own thread: how
// late its 25 ms ticks come against start + k x 25 ms, over the same recording without decoding.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <numeric>
#include <vector>
#include <memory>
#include <string>

#include "media/NullAudioDevice.h"
#include "platform/HeadlessTaskQueue.h"
#include "platform/ScriptedUi.h"
#include "viewer/ViewerSession.h"
#include "sample/SampleRecording.h"

using namespace orvanto;

namespace {

// Also the recording's length in x_realtime below.
constexpr int kSeconds = 30;

const std::string& SamplePath() {
  // Written on the first call only. Nothing can run without the file, so a failure aborts the
  // process.
  static const std::string path = [] {
    const auto dir = std::filesystem::temp_directory_path() / "orvanto-bench-playback";
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "sample16.backupdb").string();
    sample::SampleOptions options;
    options.channels = 16;
    options.seconds = kSeconds;
    sample::SampleSummary summary;
    std::string error;
    if (!sample::WriteBackupFile(file, options, summary, error)) {
      std::fprintf(stderr, "bench_playback: %s\n", error.c_str());
      std::abort();
    }
    return file;
  }();
  return path;
}

void BM_EngineNullPresenter(benchmark::State& state) {
  const std::string& path = SamplePath();
  int64_t frames = 0;
  int64_t runs = 0;
  // The whole session is rebuilt in each iteration, so every iteration times opening and playing
  // the file from start to end.
  for (auto _ : state) {
    platform::HeadlessTaskQueue loop;
    platform::ScriptedUi ui(loop);
    const orvanto::settings::AppSettings settings;
    orvanto::viewer::ViewerSession::Options options;
    // The manual clock moves only when Step is called, so the loop runs as fast as the CPU allows
    // instead of at real time.
    options.clockMode = orvanto::player::ClockMode::kManual;
    // A device that plays nothing, so no sound hardware is needed.
    options.openAudio = [](const orvanto::media::AudioFormat& format, uint32_t bytes) -> std::unique_ptr<orvanto::media::AudioDevice> {
      return std::make_unique<orvanto::media::NullAudioDevice>(format, bytes);
    };
    orvanto::viewer::ViewerSession main(loop, ui, settings, options);
    main.Initialize();
    main.SetDecoding(false);
    main.SetFrameObserver([&](const orvanto::stream::FrameHeader&, const orvanto::playback::PlaybackStatus&) { ++frames; });
    main.OpenFile(path);
    // This stops only when both the player and the queue are idle, because a step can post tasks
    // and a delivered task can give the player work.
    while (main.Player().HasWork() || loop.PendingCount() > 0) {
      loop.DeliverPending();
      main.Player().Step();
    }
    ++runs;
  }
  // kIsRate divides by the elapsed time. For example, 3 runs of 30 s recorded in 1.5 s give
  // x_realtime = 90 / 1.5 = 60.
  state.counters["frames_per_cpu_s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  state.counters["x_realtime"] =
      benchmark::Counter(static_cast<double>(runs * kSeconds), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EngineNullPresenter)->Unit(benchmark::kMillisecond);

void BM_PlayerTickLateness(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  constexpr size_t kTicks = 400;
  std::vector<double> latenessMs;
  for (auto _ : state) {
    platform::HeadlessTaskQueue loop;
    platform::ScriptedUi ui(loop);
    const orvanto::settings::AppSettings settings;
    orvanto::viewer::ViewerSession::Options options;
    // The player's own thread ticks in real time, which is what this measures.
    options.clockMode = orvanto::player::ClockMode::kThread;
    options.openAudio = [](const orvanto::media::AudioFormat& format, uint32_t bytes) -> std::unique_ptr<orvanto::media::AudioDevice> {
      return std::make_unique<orvanto::media::NullAudioDevice>(format, bytes);
    };
    orvanto::viewer::ViewerSession main(loop, ui, settings, options);
    main.Initialize();
    main.SetDecoding(false);
    std::mutex mutex;
    std::vector<Clock::time_point> ticks;
    // Called on the player's thread, hence the mutex around ticks.
    main.Player().SetEventObserver([&](orvanto::playback::PlaybackController::Event event) {
      if (event == orvanto::playback::PlaybackController::Event::kPositionChanged) {
        std::lock_guard lock(mutex);
        ticks.push_back(Clock::now());
      }
    });
    main.OpenFile(SamplePath());
    // Waits at most 60 s, so fewer than 400 ticks can arrive; n below takes care of that.
    loop.RunUntil([&] {
      std::lock_guard lock(mutex);
      return ticks.size() >= kTicks;
    }, std::chrono::seconds(60));
    // Stops the player's thread before the observer's mutex and ticks go out of scope at the end
    // of the iteration.
    main.Player().Shutdown();
    std::lock_guard lock(mutex);
    const size_t n = std::min(ticks.size(), kTicks);
    // The schedule is the earliest the ticks allow: start + k x 25 ms with start as early as any tick says.
    const auto scheduled = [&](size_t k) { return ticks[k] - static_cast<int64_t>(k) * std::chrono::milliseconds(25); };
    // Ticks at 0, 26 and 50 ms give scheduled 0, 1 and 0 ms, so start is 0 and lateness is 0, 1
    // and 0 ms. No value is ever negative.
    Clock::time_point start = scheduled(0);
    for (size_t k = 1; k < n; ++k) start = std::min(start, scheduled(k));
    for (size_t k = 0; k < n; ++k) {
      latenessMs.push_back(std::chrono::duration<double, std::milli>(scheduled(k) - start).count());
    }
  }
  // Stays empty when no tick arrived, and then no counter is set.
  if (!latenessMs.empty()) {
    state.counters["mean_late_ms"] = std::accumulate(latenessMs.begin(), latenessMs.end(), 0.0) / latenessMs.size();
    state.counters["worst_late_ms"] = *std::max_element(latenessMs.begin(), latenessMs.end());
  }
}
// A single iteration, because 400 ticks of 25 ms already take about 10 s.
BENCHMARK(BM_PlayerTickLateness)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
