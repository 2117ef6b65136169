#pragma once
// What a player is doing, as one immutable value: the player makes a new one after every command and
// tick that changed something, and whoever shows the player renders it.

#include <cstdint>
#include <string>

#include "foundation/DateTime.h"
#include "sources/PlayState.h"

namespace orvanto::player {

struct PlayerStatus {
  bool open = false;            // a recording is open
  uint64_t recordingsOpened = 0;  // changes whenever another recording opens
  std::string recordingName;    // a file name; empty without one
  std::string sourcePath;       // where it was opened from: a file (a .dat of a pair) or a disk
  int sourceKind = 2;           // sources::GopImageKind
  uint16_t channelMask = 0xFFFF;  // the channels a backup file has

  sources::PlayState state = sources::PlayState::kStopped;
  sources::PlayState previousState = sources::PlayState::kStopped;
  int speedLevel = 0;
  std::string stateText;
  int64_t clockMs = 0;  // 0 right after a seek, until the first frame is presented
  foundation::DateTime rangeStart{0, 0};
  foundation::DateTime rangeEnd{0, 0};
  int channelCount = 0;
  int firstVisible = 0;
  int layoutSize = 2;
  int resyncThreshold = 0;

  bool clockRunning = false;
  bool endReached = false;
  bool lastSeekFound = true;  // whether the latest seek found a recording there
  uint64_t seeksRun = 0;      // the seeks run so far, so that a seek's asker knows when it has run
  int readFailures = 0;
  int queuedGops = 0;
  uint64_t ticks = 0;

  bool operator==(const PlayerStatus&) const = default;
};

}  // namespace orvanto::player
