// The playback engine alone: a 16-channel sample recording played forward at x1 on the manual timer
// from open to end, frames handed to a presenter that does nothing. Reports presented frames per CPU
// second and how many times faster than real time the engine runs.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "media/NullAudioDevice.h"
#include "platform/HeadlessTaskQueue.h"
#include "platform/ScriptedUi.h"
#include "viewer/ViewerSession.h"
#include "sample/SampleRecording.h"

using namespace orvanto;

namespace {

constexpr int kSeconds = 30;

const std::string& SamplePath() {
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
  for (auto _ : state) {
    platform::HeadlessTaskQueue loop;
    platform::ScriptedUi ui(loop);
    const orvanto::settings::AppSettings settings;
    orvanto::viewer::ViewerSession::Options options;
    options.clockMode = orvanto::player::ClockMode::kManual;
    options.openAudio = [](const orvanto::media::AudioFormat& format, uint32_t bytes) -> std::unique_ptr<orvanto::media::AudioDevice> {
      return std::make_unique<orvanto::media::NullAudioDevice>(format, bytes);
    };
    orvanto::viewer::ViewerSession main(loop, ui, settings, options);
    main.Initialize();
    main.SetDecoding(false);
    main.SetFrameObserver([&](const orvanto::stream::FrameHeader&, const orvanto::playback::PlaybackStatus&) { ++frames; });
    main.OpenFile(path);
    while (main.Player().HasWork() || loop.PendingCount() > 0) {
      loop.DeliverPending();
      main.Player().Step();
    }
    ++runs;
  }
  state.counters["frames_per_cpu_s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  state.counters["x_realtime"] =
      benchmark::Counter(static_cast<double>(runs * kSeconds), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EngineNullPresenter)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
