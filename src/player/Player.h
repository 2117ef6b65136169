#pragma once
// The player: the playback controller with its source, clock and GOP queue, run on one thread of the
// player's own. Commands come in through a queue, from any thread; after every command and tick that
// changed something a new PlayerStatus goes out to the observer on the UI thread; pictures go to the
// panes through the view as they are presented. The player never waits for the UI.
//
// Threads: Post, Status and the observers' setters from any thread (the setters before the first
// command). In kThread mode the player's thread runs the commands as they come and a tick every 25 ms
// while the clock runs. In kManual mode there is no thread: Step runs the queued commands, then one tick,
// on the caller's thread, so the command line and tests advance as fast as they like, deterministically.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/TaskQueue.h"
#include "playback/PlaybackController.h"
#include "playback/PlaybackView.h"
#include "player/PlayerCommand.h"
#include "player/PlayerStatus.h"

namespace orvanto::player {

enum class ClockMode { kThread, kManual };

class Player {
 public:
  using StatusObserver = std::function<void(const PlayerStatus&)>;
  static constexpr std::chrono::milliseconds kTickPeriod{playback::PlaybackController::kTickMs};

  Player(platform::TaskQueue& tasks, ClockMode mode, playback::PlaybackView& view);
  // As Shutdown, then the recording closes.
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  void Post(PlayerCommand command);
  // What a person asks: posted, and on the manual clock run at once (the caller is then the player's
  // thread, between two ticks), as a click between two ticks would.
  void Ask(PlayerCommand command);
  // The latest status.
  PlayerStatus Status() const;
  // Told on the UI thread of every new status.
  void SetStatusObserver(StatusObserver observer);
  // Told on the player's thread of every event of the controller, as it is sent.
  void SetEventObserver(playback::PlaybackController::EventObserver observer);

  // kManual: the queued commands, then one tick when the clock runs. False when there was neither.
  // These two do nothing in kThread, where the player's thread alone runs commands and ticks.
  bool Step();
  void RunCommands();  // the queued commands alone
  // Commands wait or run, or the clock runs (kThread: as the latest status says).
  bool HasWork() const;
  // No command or tick runs after it returns; the status stays the last one.
  void Shutdown();

  // kManual (the caller is the player's thread), for tests and benchmarks that look inside.
  playback::PlaybackController* Controller() { return controller_.get(); }

 private:
  using Clock = std::chrono::steady_clock;

  void Loop();
  void RunQueued();
  void Run(PlayerCommand& command);
  void Open(command::Open& open);
  void Seek(const command::Seek& seek);
  void SetPage(const command::SetPage& page);
  void PauseOnEmptyPage();
  void Tick();
  void Publish();
  PlayerStatus MakeStatus();

  const ClockMode mode_;
  playback::PlaybackView& view_;
  platform::TaskOwner owner_;
  StatusObserver statusObserver_;
  playback::PlaybackController::EventObserver eventObserver_;

  // The player's thread's alone.
  std::unique_ptr<playback::PlaybackController> controller_;
  command::SetPage page_;
  uint64_t recordingsOpened_ = 0;
  std::string sourcePath_;
  bool lastSeekFound_ = true;
  uint64_t seeksRun_ = 0;

  mutable std::mutex mutex_;  // guards what follows
  std::condition_variable wake_;
  std::deque<PlayerCommand> commands_;
  bool runningBatch_ = false;  // taken from the queue, its status not out yet
  bool quit_ = false;
  std::shared_ptr<const PlayerStatus> status_;

  std::thread thread_;  // last: it starts once everything above is made
};

}  // namespace orvanto::player
