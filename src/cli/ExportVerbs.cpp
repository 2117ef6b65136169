// snapshot and export-avi: the viewer's "&BMP" and "&AVI" without a window. The recording plays through
// the same controller, frame presenter, pane and writers as in the viewer, with the channel's pane shown
// alone; the timer is stepped by hand, so nothing waits for the clock.

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "cli/HeadlessViewer.h"
#include "cli/TimeArgument.h"
#include "cli/Verbs.h"
#include "export/ScaledBitmap.h"
#include "foundation/PartFile.h"
#include "viewer/AviExport.h"

namespace orvanto::cli {
namespace {

using foundation::DateTime;
using viewer::ViewerSession;

// A channel to find the first picture of: stepping goes on for at most this many ticks (50 s of clock).
constexpr int kMaxTicksToPicture = 2000;

struct SourceArgs {
  std::string file;
  int channel = 0;
  std::string block;  // "G,B": a block group of a recorder disk image
};

struct SnapshotArgs {
  SourceArgs source;
  std::string at;
  std::string out;
};

struct ExportArgs {
  SourceArgs source;
  std::string from;
  std::string to;
  std::string out;
};

[[noreturn]] void Fail(const std::string& verb, const std::string& message, int code = 1) {
  std::cerr << "orvanto-cli: " << verb << ": " << message << '\n';
  throw CLI::RuntimeError(code);
}

DateTime TimeArgument(const std::string& verb, const std::string& option, const std::string& text) {
  DateTime t(0, 0);
  std::string why;
  if (!ParseTimeArgument(text, t, &why)) {
    Fail(verb, option + ": " + (why.empty() ? "'" + text + "' is neither unix seconds nor local \"YYYY-MM-DD HH:MM:SS\"" : why), 2);
  }
  return t;
}

// Opens the file with the channel's pane shown alone and playback paused.
player::Player& OpenAlone(HeadlessViewer& viewer, const std::string& verb, const SourceArgs& args) {
  if (!viewer.Open(args.file, args.block)) {
    Fail(verb, kBlockForm, 2);
  }
  viewer.tasks.DeliverPending();
  player::Player& player = viewer.model.Player();
  const player::PlayerStatus status = player.Status();
  if (!status.open) {
    const std::string why = viewer.WhyNotOpened();
    Fail(verb, "cannot play '" + args.file + "'" + (why.empty() ? "" : ": " + why));
  }
  if (args.channel >= status.channelCount) {
    Fail(verb, "'" + args.file + "' has " + std::to_string(status.channelCount) + " channels, not channel " +
                   std::to_string(args.channel));
  }
  viewer.model.Panes().SetLayout(1, args.channel);
  player.Post(player::command::Pause{});
  return player;
}

// Seeks to t (without t, stays where playback starts); the first tick shows the pictures at the clock,
// and from there it steps frame by frame until the channel's pane shows a picture of it.
bool ShowFirstPicture(HeadlessViewer& viewer, player::Player& player, int channel, const std::optional<DateTime>& t) {
  if (t) {
    viewer.model.SeekTo(*t);
  }
  player.RunCommands();
  if (t && !player.Status().lastSeekFound) {
    return false;
  }
  const display::PaneModel& pane = *viewer.model.Panes().Pane(channel);
  const auto shown = [&] { return pane.ShowingPicture() && pane.Description().ch == channel; };
  for (int tick = 0; tick < kMaxTicksToPicture && !shown(); ++tick) {
    viewer.tasks.DeliverPending();
    if (!player.HasWork()) {
      break;
    }
    if (tick > 0) {
      viewer.model.RunCommand(viewer::Command::kStepForward);
    }
    player.Step();
  }
  return shown();
}

uint64_t FileBytes(const std::string& path) {
  std::error_code error;
  const uintmax_t bytes = std::filesystem::file_size(path, error);
  return error ? 0 : static_cast<uint64_t>(bytes);
}

void RunSnapshot(const SnapshotArgs& args, const GlobalOptions& options) {
  const DateTime at = TimeArgument("snapshot", "--at", args.at);
  HeadlessViewer viewer(player::ClockMode::kManual);
  player::Player& player = OpenAlone(viewer, "snapshot", args.source);
  RefuseOutputOverSource("snapshot", args.out);
  if (!ShowFirstPicture(viewer, player, args.source.channel, std::optional(at))) {
    Fail("snapshot", "no picture of channel " + std::to_string(args.source.channel) + " at or after " + args.at);
  }
  const std::optional<display::Still> still = viewer.model.Panes().Pane(args.source.channel)->TakeStill();
  const auto [width, height] = still->SaveSize();
  std::string reason;
  if (!display::SaveBitmap(*still, args.out, width, height, exporting::WriteScaledBitmap, reason)) {
    Fail("snapshot", reason);
  }
  RecordPrinter(options, std::cout)
      .Print(Record{{"path", args.out},
                    {"name", still->Name()},
                    {"sec", still->description.seconds},
                    {"usec", still->description.microseconds},
                    {"width", width},
                    {"height", height},
                    {"bytes", FileBytes(args.out)}});
}

// Hands the export the frames before `end` and notes the first one at or after it. A format change is
// passed on with the next frame that goes in, so that none past the end starts a file.
class UntilTime final : public playback::FrameSink {
 public:
  UntilTime(playback::FrameSink& inner, std::optional<DateTime> end) : inner_(inner), end_(end) {}

  bool Accepts(int channel) const override { return inner_.Accepts(channel); }
  void Write(const playback::PresentedFrame& frame) override {
    if (end_ && frame.header.time() >= *end_) {
      reached_.store(true);
      return;
    }
    if (formatChanged_) {
      formatChanged_ = false;
      inner_.FormatChanged();
    }
    inner_.Write(frame);
  }
  void FormatChanged() override { formatChanged_ = true; }
  bool Reached() const { return reached_.load(); }

 private:
  playback::FrameSink& inner_;
  const std::optional<DateTime> end_;
  bool formatChanged_ = false;  // tick thread only
  std::atomic<bool> reached_{false};
};

// One line on standard error, rewritten as the clock moves through [start, end].
class Progress {
 public:
  Progress(const DateTime& start, const DateTime& end)
      : startMs_(start.Seconds() * int64_t{1000}),
        spanMs_(std::max<int64_t>((int64_t{end.Seconds()} - start.Seconds()) * 1000, 1)) {}

  // A clock of 0 (after a seek, before the first frame) says nothing yet.
  void Show(int64_t positionMs, int64_t frames) {
    const int64_t percent = std::clamp<int64_t>((positionMs - startMs_) * 100 / spanMs_, 0, 100);
    if (positionMs == 0 || percent == shown_) {
      return;
    }
    shown_ = percent;
    const DateTime at(static_cast<int32_t>(positionMs / 1000), 0);
    std::fprintf(stderr, "\rexport-avi: %s %3d%% %lld frames", at.Text(false).c_str(), static_cast<int>(percent),
                 static_cast<long long>(frames));
    std::fflush(stderr);
  }
  void Done() {
    if (shown_ >= 0) {
      std::fputc('\n', stderr);
    }
  }

 private:
  const int64_t startMs_;
  const int64_t spanMs_;
  int64_t shown_ = -1;
};

int64_t FramesWritten(const viewer::AviExport& avi) {
  int64_t frames = 0;
  for (const auto& file : avi.Files()) {
    frames += file.frames;
  }
  return frames;
}

void RunExportAvi(const ExportArgs& args, const GlobalOptions& options) {
  const std::optional<DateTime> from =
      args.from.empty() ? std::nullopt : std::optional(TimeArgument("export-avi", "--from", args.from));
  const std::optional<DateTime> to =
      args.to.empty() ? std::nullopt : std::optional(TimeArgument("export-avi", "--to", args.to));
  if (from && to && *to <= *from) {
    Fail("export-avi", "--to must be later than --from", 2);
  }
  HeadlessViewer viewer(player::ClockMode::kManual);
  // The file takes the stored bytes: no picture needs decoding, no sound playing.
  viewer.model.Presenter().SetExportOnly(true);
  player::Player& player = OpenAlone(viewer, "export-avi", args.source);
  RefuseOutputOverSource("export-avi", args.out);
  const int channel = args.source.channel;
  // The pane learns the format the file takes from the first picture ...
  if (!ShowFirstPicture(viewer, player, channel, from)) {
    Fail("export-avi", "nothing of channel " + std::to_string(channel) + " is recorded" +
                           (from ? " at or after " + from->Text(false) : std::string()));
  }
  const DateTime firstPicture = viewer.model.Panes().Pane(channel)->Description().time;
  const DateTime start = from.value_or(firstPicture);
  if (to && firstPicture >= *to) {
    Fail("export-avi", "nothing of channel " + std::to_string(channel) + " is recorded from " + start.Text(false) +
                           " up to " + to->Text(false) + " (the next picture is at " + firstPicture.Text(false) + ")");
  }
  viewer::AviExport& avi = viewer.model.Save().Export();
  UntilTime range(avi, to);
  viewer.model.Presenter().SetFrameSink(&range);
  if (!avi.Start(channel, [&args](const display::PaneModel&, int) { return args.out; })) {
    Fail("export-avi", avi.Failure());
  }
  // ... and that picture is the file's first: with --from by a seek there again, else by opening FILE
  // (and its block) again, so that the file takes exactly the frames `play` presents from there.
  if (from) {
    viewer.model.SeekTo(start);
  } else {
    OpenAlone(viewer, "export-avi", args.source);
  }
  viewer.model.RunCommand(viewer::Command::kForward);
  Progress progress(start, to.value_or(DateTime(player.Status().rangeEnd.Seconds() + 1, 0)));
  for (uint64_t tick = 0;; ++tick) {
    viewer.tasks.DeliverPending();
    if (range.Reached() || !avi.Running() || (!player.HasWork() && viewer.tasks.PendingCount() == 0)) {
      break;
    }
    player.Step();
    if (tick % 40 == 0) {
      progress.Show(player.Status().clockMs, FramesWritten(avi));
    }
  }
  progress.Done();
  avi.Stop();
  RecordPrinter printer(options, std::cout);
  bool complete = true;
  for (const viewer::AviExport::FileRecord& file : avi.Files()) {
    const std::string path = file.complete ? file.path : foundation::PartPath(file.path);
    printer.Print(Record{
        {"path", path}, {"frames", file.frames}, {"audioChunks", file.audioChunks}, {"bytes", FileBytes(path)}});
    complete = complete && file.complete;
  }
  if (!complete) {
    Fail("export-avi", "the export could not be completed: " + avi.Failure() + "; what was written is kept as .part");
  }
  // As play does: what could be read is in the file, and the verb says where the recording broke off.
  if (const player::PlayerStatus status = player.Status(); status.readFailures > 0) {
    std::cout.flush();
    Fail("export-avi", "'" + args.source.file + "' could not be read to its end: the export stopped at " +
                           DateTime(static_cast<int32_t>(status.clockMs / 1000), 0).Text(false) + " after " +
                           std::to_string(FramesWritten(avi)) + " frames (--verbose shows the reader's lines)",
         3);
  }
}

void AddSourceOptions(CLI::App& verb, SourceArgs& args) {
  verb.add_option("FILE", args.file,
                  "Backup file (*.backupdb), a .dat of a .dat/.idx pair, or a disk image with --block")
      ->required();
  verb.add_option("--channel", args.channel, "Channel (0 = CAM-1)")->required()->check(CLI::Range(0, 15));
  verb.add_option("--block", args.block, "G,B: block group G, block B of the recorder disk image FILE");
}

}  // namespace

void AddExportVerbs(CLI::App& app, GlobalOptions& options) {
  auto snapshot = std::make_shared<SnapshotArgs>();
  auto* snapshotVerb =
      app.add_subcommand("snapshot", "Save the picture a channel shows after seeking to a time as a BMP");
  AddSourceOptions(*snapshotVerb, snapshot->source);
  snapshotVerb->add_option("--at", snapshot->at, "Unix seconds or local \"YYYY-MM-DD HH:MM:SS\"")->required();
  snapshotVerb->add_option("OUT", snapshot->out, "BMP file to write (through OUT.part)")->required();
  snapshotVerb->callback([snapshot, &options] { RunSnapshot(*snapshot, options); });

  auto exportArgs = std::make_shared<ExportArgs>();
  auto* exportVerb = app.add_subcommand("export-avi", "Export a channel's video and sound to an AVI file (OpenDML)");
  AddSourceOptions(*exportVerb, exportArgs->source);
  exportVerb->add_option("OUT", exportArgs->out, "AVI file to write (through OUT.part; further files OUT_2.avi, ...)")
      ->required();
  exportVerb->add_option("--from", exportArgs->from,
                         "Start: unix seconds or local \"YYYY-MM-DD HH:MM:SS\" (default: the first recording)");
  exportVerb->add_option("--to", exportArgs->to, "End, exclusive: unix seconds or local time (default: the end)");
  exportVerb->callback([exportArgs, &options] { RunExportAvi(*exportArgs, options); });
}

}  // namespace orvanto::cli
