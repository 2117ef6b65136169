// viewer_playback [SECONDS] [CHANNELS] [file|disk]: plays a generated 704 x 480, 30 frames/s sample in the
// viewer's main window (Qt offscreen unless a platform is set) on the real playback timer, in the source's
// layout at x1, and reports CPU time, tick lateness, the playback clock against real time and memory. The
// sample is a backup file, or ("disk") one block group of a version 4 disk image played from its block 0.

#include <QApplication>
#include <QTimer>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "settings/AppSettings.h"
#include "ui/MainWindow.h"
#include "ui/ViewerProfile.h"
#include "media/NullAudioDevice.h"
#include "platform_qt/QtTaskQueue.h"
#include "platform/ScriptedUi.h"
#include "sample/RecorderDisk.h"
#include "sample/SampleRecording.h"

using namespace orvanto;

namespace {

using Clock = std::chrono::steady_clock;

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

long StatusKiB(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key + ":", 0) == 0) return std::atol(line.c_str() + key.size() + 1);
  }
  return -1;
}

// Times of the position messages the controller posts at the end of each tick.
struct TickLog {
  std::mutex mutex;
  std::vector<Clock::time_point> times;
  std::vector<int64_t> positionsMs;
  void Add(int64_t positionMs) {
    std::lock_guard lock(mutex);
    times.push_back(Clock::now());
    positionsMs.push_back(positionMs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
  const int channels = argc > 2 ? std::atoi(argv[2]) : 16;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);

  const auto dir = std::filesystem::temp_directory_path() / ("orvanto-viewer-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  sample::SampleOptions options;
  options.channels = channels;
  options.seconds = seconds + 10;
  options.res = 0;  // 704 x 480
  options.ips = 0;
  sample::SampleSummary summary;
  std::string error;
  const bool fromDisk = argc > 3 && std::string(argv[3]) == "disk";
  const std::string path = (dir / (fromDisk ? "bench.img" : "bench.backupdb")).string();
  sample::DiskImageOptions disk;
  disk.groups = 1;
  if (!(fromDisk ? sample::WriteDiskImage(path, disk, options, summary, error)
                 : sample::WriteBackupFile(path, options, summary, error))) {
    std::fprintf(stderr, "sample: %s\n", error.c_str());
    return 1;
  }

  orvanto::settings::AppSettings settings;
  orvanto::ui::ViewerProfile profile(QStringLiteral("orvanto-bench"));
  platform::QtTaskQueue loop;
  platform::ScriptedUi ui(loop);
  orvanto::ui::MainWindow::Options windowOptions;
  windowOptions.model.openAudio = [](const orvanto::media::AudioFormat& format, uint32_t bytes) -> std::unique_ptr<orvanto::media::AudioDevice> {
    return std::make_unique<orvanto::media::NullAudioDevice>(format, bytes);
  };
  windowOptions.probe = [] { return false; };
  {
    orvanto::ui::MainWindow window(loop, ui, settings, profile, windowOptions);
    TickLog ticks;
    std::atomic<uint64_t> frames{0};
    // On the player's thread, where the controller may be read.
    window.Model().Player().SetEventObserver([&](orvanto::playback::PlaybackController::Event event) {
      if (event == orvanto::playback::PlaybackController::Event::kPositionChanged) {
        ticks.Add(window.Model().Player().Controller()->PositionMs());
      }
    });
    window.Model().SetFrameObserver([&](const orvanto::stream::FrameHeader&, const orvanto::playback::PlaybackStatus&) { ++frames; });
    window.show();
    if (fromDisk) {
      window.Model().OpenDisk(path, 0, 0, channels > 8 ? 16 : channels > 4 ? 8 : 4);
    } else {
      window.OpenFile(path);
    }
    const double startCpu = CpuSeconds();
    const Clock::time_point start = Clock::now();
    display::PictureDescription shown;
    QTimer::singleShot(seconds * 1000, &window, [&] {
      shown = window.Model().Panes().Pane(0)->Description();
      window.close();  // the last window: the loop ends
    });
    QApplication::exec();
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = CpuSeconds() - startCpu;
    std::lock_guard lock(ticks.mutex);
    if (ticks.times.size() < 2) {
      std::fprintf(stderr, "no playback\n");
      return 1;
    }
    // Each tick's lateness against the 25 ms schedule that the first tick started. The first second
    // opens the source and reads ahead; the timer then catches up.
    const auto msSince = [&](size_t k) { return std::chrono::duration<double, std::milli>(ticks.times[k] - ticks.times[0]).count(); };
    const size_t last = ticks.times.size() - 1;
    const size_t oneSecond = std::min<size_t>(40, last);
    double worstLateMs = 0;
    double worstSteadyGapMs = 0;
    for (size_t k = 0; k <= last; ++k) {
      worstLateMs = std::max(worstLateMs, msSince(k) - 25.0 * k);
      if (k > oneSecond) worstSteadyGapMs = std::max(worstSteadyGapMs, msSince(k) - msSince(k - 1));
    }
    const double playedSpan = double(ticks.positionsMs[last] - ticks.positionsMs[0]) / 1000.0;
    const double tickSpan = msSince(last) / 1000.0;
    std::printf("%s: picture %dx%d (ch %d at %d), %d channels in %dx%d, %.1f s\n", fromDisk ? "disk image" : "backup file",
                shown.width, shown.height, shown.ch, shown.seconds, channels,
                window.Model().Panes().Layout(), window.Model().Panes().Layout(), wall);
    std::printf("cpu %.2f s = %.0f%% of one core, %.0f%% of each of the %u cores\n", cpu, 100 * cpu / wall,
                100 * cpu / wall / std::max(1u, std::thread::hardware_concurrency()),
                std::max(1u, std::thread::hardware_concurrency()));
    std::printf("ticks %zu (%.1f expected), frames presented %llu (%.0f/s)\n", ticks.times.size(), wall * 40,
                static_cast<unsigned long long>(frames.load()), double(frames.load()) / wall);
    std::printf("tick lateness: worst %.1f ms, after one second %.1f ms, at the end %.1f ms; "
                "longest gap between ticks after the first second %.1f ms\n",
                worstLateMs, msSince(oneSecond) - 25.0 * oneSecond, msSince(last) - 25.0 * last, worstSteadyGapMs);
    std::printf("playback clock %.2f s in %.2f s real time (ratio %.4f)\n", playedSpan, tickSpan, playedSpan / tickSpan);
    std::printf("resident memory %ld KiB now, %ld KiB peak\n", StatusKiB("VmRSS"), StatusKiB("VmHWM"));
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return 0;
}
