// play: the viewer's playback of one file without a window. The real controller and frame path run
// on the manual timer (or the real 25 ms timer with --realtime); every presented frame, every posted
// message and every message box becomes one JSON line, so a run is reproducible tick for tick.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <zlib.h>

#include "cli/HeadlessViewer.h"
#include "cli/TimeArgument.h"
#include "cli/Verbs.h"
#include "foundation/JsonText.h"
#include "sources/OpenRecording.h"

namespace orvanto::cli {
namespace {

// The verb's options, unchanged during the run; HeadlessPlay keeps a reference to them.
struct PlayArgs {
  std::string file;
  std::string block;  // "G,B": FILE is a recorder disk image or device, played from that block
  std::optional<int> layout;
  std::optional<int> first;
  std::string commands;
  bool decode = false;
  int64_t maxFrames = 0;  // 0: no limit
  // The tick budget for either loop; on the real 25 ms timer, 20000 ticks is 500 s.
  int64_t maxTicks = 20000;
  bool realtime = false;
};

// One --commands entry: a viewer command or, with command empty, a seek to at. It is applied once
// the loop reaches tick, which is 0 when no @ is given.
struct TimedCommand {
  int64_t tick = 0;
  std::optional<viewer::Command> command;  // none: SEEK
  foundation::DateTime at{0, 0};
};

[[noreturn]] void Fail(const std::string& message, int code) { cli::Fail("play", message, code); }

std::vector<TimedCommand> ParseCommands(const std::string& list) {
  std::vector<TimedCommand> commands;
  size_t begin = 0;
  // An empty list gives no commands; otherwise each comma-separated item, including an empty last
  // one after a trailing comma, goes through the parsing below.
  while (begin <= list.size() && !list.empty()) {
    const size_t end = std::min(list.find(',', begin), list.size());
    std::string item = list.substr(begin, end - begin);
    begin = end + 1;
    TimedCommand c;
    // The last '@' splits off the tick, so "P@10" means P at tick 10; allowing only digits, and at
    // most 12 of them, keeps stoll within int64.
    const size_t at = item.rfind('@');
    if (at != std::string::npos) {
      const std::string tick = item.substr(at + 1);
      if (tick.empty() || tick.find_first_not_of("0123456789") != std::string::npos || tick.size() > 12) {
        Fail("bad tick in command '" + item + "': a tick is a number from 0", 2);
      }
      c.tick = std::stoll(tick);
      item = item.substr(0, at);
    }
    // "SEEK=3600@40" seeks to unix second 3600 at tick 40; the text after "SEEK=" is the time
    // argument.
    if (item.rfind("SEEK=", 0) == 0) {
      std::string why;
      if (!ParseTimeArgument(item.substr(5), c.at, &why)) {
        Fail("bad time in command '" + item + "': " + (why.empty() ? "a time is unix seconds from 0 to 2147483647 or a local "
             "\"YYYY-MM-DD HH:MM:SS\" from 1970 to 2038-01-19" : why), 2);
      }
    } else if (!(c.command = viewer::CommandOfToken(item))) {
      Fail("unknown command '" + item + "' (F B P S SF SB L1..L4 SEEK=T, each optionally @tick)", 2);
    }
    commands.push_back(c);
  }
  // stable_sort keeps the written order among commands with the same tick, so "P@5,F@5" still
  // applies P before F.
  std::stable_sort(commands.begin(), commands.end(),
                   [](const TimedCommand& a, const TimedCommand& b) { return a.tick < b.tick; });
  return commands;
}

// The events by the recorder software's message numbers, as stored expectations name them.
const char* EventName(playback::PlaybackController::Event event) {
  // Any event other than end of data is printed as 0x52C.
  return event == playback::PlaybackController::Event::kEndOfData ? "0x4C8" : "0x52C";
}

// CRC-32 over each row's visible bytes only (width times bytes per pixel), so stride padding does
// not change it; with no picture shown, the result is 0, the empty CRC.
uint32_t PictureCrc(const display::PaneModel& pane) {
  uLong crc = crc32(0L, Z_NULL, 0);
  const int bytesPerPixel = pane.BitsPerPixel() / 8;
  pane.WithShownPicture([&](const uint8_t* picture, const display::PictureDescription& d, int stride) {
    if (!picture) return;
    // For example, a 352-pixel row at 32 bits per pixel is 1408 bytes.
    const int row = d.width * bytesPerPixel;
    for (int y = 0; y < d.height; ++y) {
      crc = crc32(crc, picture + static_cast<size_t>(y) * static_cast<size_t>(stride), static_cast<uInt>(row));
    }
  });
  return static_cast<uint32_t>(crc);
}

// Why the recording the viewer's "&File" could not open cannot be played, in one line.
std::string WhyNotPlayable(const std::string& chosen) {
  // Opens the file again through OpenRecording only to obtain its refusal reason; if it does open
  // there, the message is the generic one.
  const sources::Opening opening = sources::OpenRecording(chosen);
  return opening ? "cannot play '" + chosen + "'" : opening.refusal.reason;
}

class HeadlessPlay {
 public:
  // viewer_ is declared before the reference members, so it exists before they bind into it.
  // Commands are parsed here, so a bad --commands fails before the file is opened, and the
  // observers are set before any frame can be presented.
  explicit HeadlessPlay(const PlayArgs& args)
      : args_(args),
        viewer_(args.realtime ? player::ClockMode::kThread : player::ClockMode::kManual),
        tasks_(viewer_.tasks),
        ui_(viewer_.ui),
        main_(viewer_.model),
        player_(viewer_.model.Player()),
        commands_(ParseCommands(args.commands)) {
    main_.SetDecoding(args.decode);
    main_.SetFrameObserver([this](const stream::FrameHeader& h, const playback::PlaybackStatus& at) { OnFrame(h, at); });
    player_.SetEventObserver([this](playback::PlaybackController::Event event) { OnEvent(event); });
  }

  // The exit code: 0, or 3 when the recording could not be read to its end (a message box, and where
  // playback stopped on standard error).
  int Run() {
    Open();
    // Work the open posted to the queue runs before Status().open is read.
    tasks_.DeliverPending();
    if (!player_.Status().open) {
      for (const platform::ScriptedUi::Request& box : MessageBoxes()) {
        std::cerr << box.text << '\n' << (box.detail.empty() ? "" : box.detail + "\n");
      }
      // With a block, no refusal reason is looked up; the boxes printed above carry what is known.
      Fail(args_.block.empty() ? WhyNotPlayable(args_.file) : "cannot play '" + args_.file + "'", 1);
    }
    if (args_.layout || args_.first) {
      // A missing --layout keeps the current layout, and a missing --first starts at channel 0.
      main_.Panes().SetLayout(args_.layout.value_or(main_.Panes().Layout()), args_.first.value_or(0));
    }
    args_.realtime ? RunRealtime() : RunManual();
    PrintNewMessageBoxes();
    const player::PlayerStatus status = player_.Status();
    PrintFinal(status);
    if (status.readFailures > 0) {
      // The JSON lines are flushed before the failure text on standard error.
      std::cout.flush();
      // clockMs / 1000 gives whole seconds: 3725400 ms is shown as the time of second 3725.
      Fail("'" + args_.file + "' could not be read to its end: playback stopped at " +
               foundation::DateTime(static_cast<int32_t>(status.clockMs / 1000), 0).Text(false) + " after " +
               std::to_string(frames_.load()) + " frames (--verbose shows the reader's lines)",
           3);
    }
    // Any message box during the run gives 3, even when the file was read to its end.
    return MessageBoxes().empty() ? 0 : 3;
  }

 private:
  void Open() {
    if (!viewer_.Open(args_.file, args_.block)) {
      Fail(kBlockForm, 2);
    }
  }

  void RunManual() {
    // Each pass is tick k: tasks, new boxes and commands due at k come before the step, so a
    // command @k acts on that tick's step. The loop ends early once the player has no work, no
    // task is pending and every command has been applied.
    for (int64_t k = 0; k < args_.maxTicks; ++k) {
      tasks_.DeliverPending();
      PrintNewMessageBoxes();
      ApplyCommandsUpTo(k);
      if (!player_.HasWork() && tasks_.PendingCount() == 0 && next_ == commands_.size()) {
        return;
      }
      // Set before Step, so the frames and events that the step reports carry k.
      tick_.store(k);
      player_.Step();
      // Checked after the step, so the tick that reaches the limit finishes, and its frames may go
      // past maxFrames.
      if (FramesReached()) {
        return;
      }
    }
  }

  // The command line's own loop looks in every millisecond; the player runs on its own thread.
  void RunRealtime() {
    for (;;) {
      // The player's own count of ticks done drives the commands here, so a command @k is applied
      // at the first look after k ticks have finished.
      const player::PlayerStatus status = player_.Status();
      const auto done = static_cast<int64_t>(status.ticks);
      tasks_.DeliverPending();
      PrintNewMessageBoxes();
      ApplyCommandsUpTo(done);
      if (FramesReached() || done >= args_.maxTicks ||
          (!player_.HasWork() && tasks_.PendingCount() == 0 && next_ == commands_.size())) {
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Stops the player's thread before Run reads the final status.
    player_.Shutdown();
  }

  // A maxFrames of 0 means no limit.
  bool FramesReached() const { return args_.maxFrames > 0 && frames_.load() >= args_.maxFrames; }

  void ApplyCommandsUpTo(int64_t tick) {
    while (next_ < commands_.size() && commands_[next_].tick <= tick) {
      Apply(commands_[next_++]);
    }
  }

  void Apply(const TimedCommand& c) {
    if (c.command) {
      main_.RunCommand(*c.command);
    } else {
      main_.SeekTo(c.at);
    }
  }

  // In real time: the ticks done before, which is the running tick's number while one runs.
  int64_t CurrentTick() const { return args_.realtime ? static_cast<int64_t>(player_.Status().ticks) : tick_.load(); }

  // Called for each presented frame; with --realtime it may run on the player's thread, which is
  // why frames_ is atomic and Print takes a lock.
  void OnFrame(const stream::FrameHeader& h, const playback::PlaybackStatus& at) {
    Record r;
    r["tick"] = CurrentTick();
    r["ch"] = h.ch;
    r["sec"] = h.timeSec;
    r["usec"] = h.timeUsec;
    r["type"] = h.type;
    r["codec"] = h.codec;
    r["size"] = h.size;
    r["pos_ms"] = at.positionMs;
    r["state"] = static_cast<int>(at.state);
    r["speed"] = at.speedLevel;
    // With --decode, crc and state_text describe the channel's pane as it is when this call runs.
    if (args_.decode) {
      display::PaneModel& pane = *main_.Panes().Pane(h.ch);
      r["crc"] = PictureCrc(pane);
      r["state_text"] = pane.StateText();
    }
    Print(r);
    ++frames_;
  }

  void OnEvent(playback::PlaybackController::Event event) {
    PrintNewMessageBoxes();  // a box shown in the same tick comes first
    Record r;
    r["tick"] = CurrentTick();
    r["msg"] = EventName(event);
    Print(r);
  }

  // The UI's requests reduced to message boxes, in the order shown; messageBoxes_ counts how many
  // of these are already printed.
  std::vector<platform::ScriptedUi::Request> MessageBoxes() const {
    std::vector<platform::ScriptedUi::Request> boxes = ui_.Requests();
    std::erase_if(boxes, [](const auto& r) { return r.kind != platform::ScriptedUi::RequestKind::kMessageBox; });
    return boxes;
  }

  // The message boxes shown since the last call, at the tick that is running (any thread).
  void PrintNewMessageBoxes() {
    // Callers on two threads cannot print the same new boxes twice.
    std::lock_guard lock(messageBoxesMutex_);
    const std::vector<platform::ScriptedUi::Request> boxes = MessageBoxes();
    for (size_t i = messageBoxes_; i < boxes.size(); ++i) {
      Record r;
      r["tick"] = CurrentTick();
      r["message"] = boxes[i].text;
      r["detail"] = boxes[i].detail;
      Print(r);
    }
    messageBoxes_ = boxes.size();
  }

  void PrintFinal(const player::PlayerStatus& status) {
    Record r;
    r["final"] = true;
    r["state"] = static_cast<int>(status.state);
    r["prev_state"] = static_cast<int>(status.previousState);
    r["speed"] = status.speedLevel;
    r["pos_ms"] = status.clockMs;
    r["queued"] = status.queuedGops;
    Print(r);
  }

  // One lock per line, so lines from the player's thread and the main thread never mix within a
  // line.
  void Print(const Record& r) {
    std::lock_guard lock(outputMutex_);
    std::cout << foundation::JsonText(r) << '\n';
  }

  // A reference: the PlayArgs stays alive in the verb's shared_ptr for the whole run.
  const PlayArgs& args_;
  HeadlessViewer viewer_;
  platform::HeadlessTaskQueue& tasks_;
  platform::ScriptedUi& ui_;
  viewer::ViewerSession& main_;
  player::Player& player_;
  std::vector<TimedCommand> commands_;
  // Index of the first command not yet applied; only the main loop advances it.
  size_t next_ = 0;
  std::mutex messageBoxesMutex_;
  size_t messageBoxes_ = 0;  // printed so far
  // The manual loop's current tick, read by the observers through CurrentTick.
  std::atomic<int64_t> tick_{0};
  std::atomic<int64_t> frames_{0};
  std::mutex outputMutex_;
};

}  // namespace

void AddPlayVerb(CLI::App& app, GlobalOptions& /*options*/) {
  auto args = std::make_shared<PlayArgs>();
  auto* verb = app.add_subcommand("play", "Play a recording or a recorder disk headless, one JSON line per frame and event");
  verb->add_option("FILE", args->file, "Backup file (*.backupdb), .dat file, or with --block a disk image or device")
      ->required();
  verb->add_option("--block", args->block, "G,B: play FILE as a recorder disk from block B of block group G");
  verb->add_option("--layout", args->layout, "Pane grid layout after opening (1-4)")->check(CLI::Range(1, 4));
  verb->add_option("--first", args->first, "First visible channel after opening")->check(CLI::Range(0, 15));
  verb->add_option("--commands", args->commands,
                   "Comma-separated CMD@tick: F B P S SF SB, L1..L4, SEEK=T (unix seconds or local time)");
  verb->add_flag("--decode", args->decode, "Decode every presented frame into its pane (adds crc and state_text)");
  // The limit is checked after each tick, so the output may hold more frames than this.
  verb->add_option("--max-frames", args->maxFrames, "End after the tick that reached this many frames")
      ->check(CLI::Range(int64_t{1}, INT64_MAX));
  verb->add_option("--max-ticks", args->maxTicks, "End after this many ticks")->check(CLI::Range(int64_t{1}, INT64_MAX))
      ->capture_default_str();
  verb->add_flag("--realtime", args->realtime, "Run the real 25 ms timer instead of stepping it");
  verb->callback([args] {
    // Unsynchronised streams speed up writing one line per frame.
    std::ios::sync_with_stdio(false);
    HeadlessPlay play(*args);
    const int code = play.Run();
    std::cout.flush();
    // A non-zero code leaves through CLI::RuntimeError, so the program's exit status carries it.
    if (code != 0) throw CLI::RuntimeError(code);
  });
}

}  // namespace orvanto::cli
