/*
 * Runs a playback controller behind a command queue. Post appends under the mutex and wakes the
 * loop; RunQueued takes the whole batch at once and runs each command against the controller.
 * Publish then builds a PlayerStatus snapshot and replaces the shared one only when it differs,
 * posting it to the status observer through the task owner. In kThread mode Loop alternates
 * batches with 25 ms ticks; in kManual mode Step and Ask do the same on the caller's thread. Each
 * Open makes a fresh controller and wires its end-of-data event to a posted Stop.
 */
#include "player/Player.h"

#include <algorithm>
#include <utility>

#include "settings/StringTable.h"

namespace orvanto::player {

using playback::PlaybackController;

namespace {

// Merges the lambdas given to it into one visitor, so that Run can handle every command type in a
// single std::visit.
template <class... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};

}  // namespace

Player::Player(platform::TaskQueue& tasks, ClockMode mode, playback::PlaybackView& view)
    : mode_(mode), view_(view), owner_(tasks), status_(std::make_shared<const PlayerStatus>()) {
  // Only kThread starts the loop; in kManual thread_ stays unjoinable, so Shutdown skips the join.
  if (mode_ == ClockMode::kThread) {
    thread_ = std::thread(&Player::Loop, this);
  }
}

Player::~Player() {
  // The loop is stopped first, so that no tick can reach the controller while it closes.
  Shutdown();
  if (controller_) {
    controller_->Close();
  }
}

void Player::Shutdown() {
  {
    std::lock_guard lock(mutex_);
    // quit_ is set under the mutex so that the loop's wait predicate cannot miss it.
    quit_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) {
    thread_.join();
  }
}

void Player::Post(PlayerCommand command) {
  {
    std::lock_guard lock(mutex_);
    commands_.push_back(std::move(command));
  }
  wake_.notify_all();
}

void Player::Ask(PlayerCommand command) {
  Post(std::move(command));
  // In kThread RunCommands does nothing, so Ask only posts there.
  RunCommands();
}

PlayerStatus Player::Status() const {
  std::lock_guard lock(mutex_);
  return *status_;
}

void Player::SetStatusObserver(StatusObserver observer) { statusObserver_ = std::move(observer); }

void Player::SetEventObserver(PlaybackController::EventObserver observer) { eventObserver_ = std::move(observer); }

// ---- the player's thread ----

// Commands first, then the tick when it is due; the ticks keep their period from the clock's start
// (each deadline the previous one plus 25 ms), as a multimedia timer does.
void Player::Loop() {
  Clock::time_point deadline{};
  bool ticking = false;
  std::unique_lock lock(mutex_);
  while (!quit_) {
    if (!commands_.empty()) {
      lock.unlock();
      RunQueued();
      lock.lock();
    } else if (!ticking) {
      wake_.wait(lock);
    } else if (!wake_.wait_until(lock, deadline, [this] { return quit_ || !commands_.empty(); })) {
      lock.unlock();
      Tick();
      lock.lock();
      // Adding the period to the old deadline keeps ticks on their grid: after a late tick the
      // next wait times out at once, so missed ticks are run back to back.
      deadline += kTickPeriod;
    }
    // After each round the clock decides: a clock that has just started gets its first deadline
    // one period from now, and a stopped one makes the loop wait for commands alone.
    const bool running = controller_ && controller_->ClockRunning();
    if (running && !ticking) {
      deadline = Clock::now() + kTickPeriod;
    }
    ticking = running;
  }
}

bool Player::Step() {
  if (mode_ != ClockMode::kManual) {
    return false;
  }
  // Taken before the batch runs, so the result tells whether anything was pending or the clock ran
  // when Step began.
  const bool hadWork = HasWork();
  RunQueued();
  if (controller_ && controller_->ClockRunning()) {
    Tick();
  }
  return hadWork;
}

void Player::RunCommands() {
  if (mode_ == ClockMode::kManual) {
    RunQueued();
  }
}

// On the manual clock the caller is the player's thread and asks the controller itself; otherwise a
// batch under way counts until the status that follows it is out.
bool Player::HasWork() const {
  std::lock_guard lock(mutex_);
  if (!commands_.empty() || runningBatch_) {
    return true;
  }
  // kThread reads the published status, because the controller belongs to the player's thread.
  return mode_ == ClockMode::kManual ? controller_ && controller_->ClockRunning() : status_->clockRunning;
}

// Commands posted while these run wait for the next round (a stop at the end of the data among them).
void Player::RunQueued() {
  std::deque<PlayerCommand> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(commands_);
    // Publish clears the flag once the status that follows the batch is out.
    runningBatch_ = !batch.empty();
  }
  for (PlayerCommand& command : batch) {
    Run(command);
  }
  // Runs even for an empty batch; Publish returns early when nothing changed.
  Publish();
}

void Player::Tick() {
  // Callers check ClockRunning first, so controller_ is set here.
  controller_->RunTick();
  Publish();
}

void Player::Run(PlayerCommand& command) {
  PlaybackController* c = controller_.get();
  // Without a controller the transport commands are dropped; Seek, SetPage, PauseOnEmptyPage and
  // Open deal with that case themselves.
  std::visit(Overloaded{
                 [&](command::Play& play) { if (c) play.backward ? c->Backward() : c->Forward(); },
                 [&](command::Pause&) { if (c) c->Pause(); },
                 [&](command::Stop&) { if (c) c->Stop(); },
                 [&](command::Step& step) { if (c) step.direction < 0 ? c->StepBackward() : c->StepForward(); },
                 [&](command::Seek& seek) { Seek(seek); },
                 [&](command::SetPage& page) { SetPage(page); },
                 [&](command::PauseOnEmptyPage&) { PauseOnEmptyPage(); },
                 [&](command::Open& open) { Open(open); },
                 [&](command::Close&) { if (c) c->Close(); },
             },
             command);
}

// The new source is opened before anything of the present one is touched; one that cannot be opened is
// reported and changes nothing.
void Player::Open(command::Open& open) {
  sources::Opening opening = open.open();
  if (!opening) {
    for (const sources::UserMessage& notice : opening.refusal.notices) {
      view_.ShowMessage(notice);
    }
    view_.ShowMessage({settings::kFailed, "Failed.", opening.refusal.detail});
    return;
  }
  view_.RecordingOpened(open.chosen);
  if (controller_) {
    controller_->Close();
  }
  controller_ = std::make_unique<PlaybackController>(view_);
  controller_->SetPage(page_.first, page_.layout);
  controller_->SetEventObserver([this](PlaybackController::Event event) {
    if (event == PlaybackController::Event::kEndOfData) {
      // Posted rather than run, because the event arrives inside the controller's own tick; the
      // stop runs in the next round.
      Post(command::Stop{});
    }
    if (eventObserver_) {
      eventObserver_(event);
    }
  });
  controller_->Open(std::move(opening.source), opening.recording);
  // Read back after Open, because the controller may change the page it was given.
  page_ = {controller_->FirstVisibleChannel(), controller_->LayoutSize()};
  sourcePath_ = opening.path;
  ++recordingsOpened_;
}

void Player::Seek(const command::Seek& seek) {
  ++seeksRun_;
  PlaybackController* c = controller_.get();
  if (!c) {
    // With no controller the seek counts as not found.
    lastSeekFound_ = false;
    return;
  }
  foundation::DateTime t = seek.time;
  if (seek.to == command::Seek::To::kStart) {
    t = c->RangeStart();
  } else if (seek.to == command::Seek::To::kEnd) {
    t = c->EndSeekTime();
  }
  // The current direction is kept, so a seek while going backward reads backward.
  lastSeekFound_ = c->Seek(t, sources::IsBackward(c->State()));
}

// Not playing, the panes that came into view show the pictures at the clock. One pane shown alone
// follows a frame five seconds away from the clock.
void Player::SetPage(const command::SetPage& page) {
  page_ = page;
  PlaybackController* c = controller_.get();
  if (!c) {
    return;
  }
  c->SetPage(page.first, page.layout);
  if (!sources::IsPlaying(c->State())) {
    c->ShowPicturesAtClock();
  }
  c->SetResyncThreshold(page.layout == 1 ? 5 : 0);
}

void Player::PauseOnEmptyPage() {
  PlaybackController* c = controller_.get();
  if (!c || !c->Source() || c->Source()->Kind() != sources::GopImageKind::kBackupFile) {
    return;
  }
  // The page covers layout² panes from its first channel, limited to the channel count. For
  // example, first 4, layout 2 and 16 channels check channels 4 to 7; playback pauses only when
  // none of them is in the source's mask.
  const int last = std::min(page_.first + page_.layout * page_.layout, c->ChannelCount());
  for (int ch = page_.first; ch < last; ++ch) {
    if (c->Source()->ChannelMask() & (1u << ch)) {
      return;
    }
  }
  c->Pause();
}

// ---- status ----

PlayerStatus Player::MakeStatus() {
  PlayerStatus s;
  s.recordingsOpened = recordingsOpened_;
  s.firstVisible = page_.first;
  s.layoutSize = page_.layout;
  s.lastSeekFound = lastSeekFound_;
  s.seeksRun = seeksRun_;
  PlaybackController* c = controller_.get();
  if (!c) {
    return s;
  }
  s.open = c->IsOpen();
  if (const sources::RecordingSource* source = c->Source()) {
    s.recordingName = source->Name();
    s.sourceKind = static_cast<int>(source->Kind());
    s.channelMask = source->ChannelMask();
  }
  s.sourcePath = sourcePath_;
  s.state = c->State();
  s.previousState = c->PreviousState();
  s.speedLevel = c->SpeedLevel();
  s.stateText = sources::StateText(s.state, s.speedLevel);
  s.clockMs = c->PositionMs();
  s.rangeStart = c->RangeStart();
  s.rangeEnd = c->RangeEnd();
  s.channelCount = c->ChannelCount();
  s.resyncThreshold = c->ResyncThreshold();
  s.clockRunning = c->ClockRunning();
  s.endReached = c->EndReached();
  s.readFailures = c->ReadFailures();
  s.queuedGops = c->QueuedGops();
  s.ticks = c->TickCount();
  return s;
}

void Player::Publish() {
  // The snapshot is built outside the lock and compared under it.
  auto status = std::make_shared<const PlayerStatus>(MakeStatus());
  {
    std::lock_guard lock(mutex_);
    runningBatch_ = false;
    // An unchanged status posts nothing, but runningBatch_ is still cleared.
    if (*status == *status_) {
      return;
    }
    status_ = status;
  }
  if (statusObserver_) {
    // The lambda holds the shared snapshot, so a later Publish cannot change what the observer
    // receives.
    owner_.Post([this, status] { statusObserver_(*status); });
  }
}

}  // namespace orvanto::player
