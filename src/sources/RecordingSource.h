#pragma once
// Where a playback controller's GOPs come from: a backup file, a `.dat` pair or a recorder disk. A source
// opens its files, reads the next stored GOPs in the playing direction into the controller's queue,
// finds the place of a time, and says which transport commands it refuses in its present state.
//
// Threads: Open runs on the thread that opens the recording (OpenRecording: any) before a controller has
// the source; Locate and the command gates run on the UI thread; Read runs on the tick thread, and on
// the UI thread inside a seek while the timer is stopped. Locate and Read also run on the tick thread for
// the pictures at the clock (never at the same time as a seek: a seek stops the timer first). The cursor may be read by a gate while a tick
// reads, so sources keep it in atomics.

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "foundation/DateTime.h"
#include "sources/PlayState.h"
#include "sources/UserMessage.h"

namespace orvanto::sources {

// The stored layout of a GOP image, which AddGop converts. The numbers are also the source kinds the
// main window records.
enum class GopImageKind : int { kVersion3 = 0, kVersion4 = 1, kBackupFile = 2 };

// Where a GOP image was read, so that reports can point at the stored bytes.
struct GopOrigin {
  int64_t offset = -1;  // of the image in the backup file, the .dat file or on the disk (-1: not known)
  int32_t group = -1;   // block group on a disk
  int32_t block = -1;   // data block of a .dat file or a disk's group
};

// What a source found wrong while reading, past what it could still hand on: a block its group counts in
// use whose header is blank, a GOP whose entry in a list does not agree with the GOP's own header, a list
// entry that points outside its block.
struct SourceDamage {
  GopOrigin origin;
  int channel = -1;  // -1: not known
  // The stored [start, end] seconds the damaged part may span, each as one header says; none: not known.
  std::vector<std::pair<uint32_t, uint32_t>> times;
  std::string reason;
};

// Takes the GOP images a source reads: 0 when queued, -1 when refused.
class GopSink {
 public:
  virtual int AddGop(std::span<const uint8_t> image, GopImageKind kind, const GopOrigin& origin) = 0;
  // Playback goes on past damage without a word; readers that account for every frame hear of it.
  virtual void Damaged(const SourceDamage& /*damage*/) {}

 protected:
  ~GopSink() = default;
};

// What a read is for: the clock's second, the direction and what shapes how much to read.
struct ReadRequest {
  foundation::DateTime position;
  bool backward = false;
  PlayState state = PlayState::kStopped;
  int speedLevel = 0;
  int layoutSize = 2;  // panes per row of the grid
};

enum class ReadResult {
  kRead,         // the engine may go on
  kNothingLeft,  // nothing more this way
  kFailed,       // the bytes could not be read: the controller pauses and sets the end-of-data flag
  kEndsEarly,    // the rest cannot be read (what could be is queued): playback plays out what is queued,
                 // ends as at the end of the data and shows ReadFailureMessage; later reads this way
                 // find nothing left
};

// What an opened source tells the controller to set up.
struct OpenedRecording {
  int channelCount = 4;  // 4, 8 or 16 (stream/ChannelCount.h)
  foundation::DateTime first{0, 0};
  foundation::DateTime last{0, 0};
  std::optional<foundation::DateTime> lastPresented;  // where the first presented frame is measured from
};

// What a source that cannot be opened tells the person: boxes of its own first, then "Failed." with the
// file and the reason as its detail.
struct OpenFailure {
  std::vector<UserMessage> notices;
  std::string detail;
};

// Where a seek lands.
struct SeekTarget {
  bool found = false;
  foundation::DateTime time{0, 0};  // where reading starts: the time asked, or what the source made of it
  std::optional<foundation::DateTime> lastPresented;
  bool clockFromFirstFrame = false;  // the clock starts at 0 and the first presented frame sets it
  bool firstFrameJumps = false;      // the first frame presented sets the clock to its own time
};

enum class TransportCommand { kForward, kBackward, kStepForward, kStepBackward };

// A source's word on a transport command before the controller's own guards.
enum class CommandGate {
  kGo,
  kRepositionFirst,  // reposition in the command's direction, then go on
  kIgnore,           // do nothing, not even the state text
};

class RecordingSource {
 public:
  virtual ~RecordingSource() = default;

  // Opens the files; nothing (and what to tell: the file and the reason) when they cannot be.
  virtual std::optional<OpenedRecording> Open(OpenFailure& failure) = 0;
  virtual bool IsOpen() const = 0;
  virtual GopImageKind Kind() const = 0;
  // What the window title calls the open recording (a file name); empty when it has no name.
  virtual std::string Name() const { return {}; }
  // Bit n set when channel n has recordings (0xFFFF when the source cannot tell).
  virtual uint16_t ChannelMask() const { return 0xFFFF; }

  virtual ReadResult Read(const ReadRequest& request, GopSink& sink) = 0;
  // The message a failed read shows, if any.
  virtual std::optional<UserMessage> ReadFailureMessage() const { return std::nullopt; }
  // After a failed read, for readers that report damage and go on: moves past the GOP or block that could
  // not be read, in the read's direction, and says where it lies. Nothing when the source cannot skip it.
  virtual std::optional<GopOrigin> SkipUnreadable(bool /*backward*/) { return std::nullopt; }

  // Puts the cursor where reading for time t starts. The controller has stopped the timer.
  virtual SeekTarget Locate(const foundation::DateTime& t, bool backward) = 0;
  // Where the last GOP starts, so that a seek there shows the recording's end; nothing when the source
  // cannot tell (the range end is taken then). The controller has stopped the timer.
  virtual std::optional<foundation::DateTime> LastGopStart() { return std::nullopt; }
  // The state a seek that finds nothing leaves behind.
  virtual PlayState StateAfterFailedSeek() const { return PlayState::kPaused; }

  virtual CommandGate Gate(TransportCommand /*command*/, PlayState /*state*/, int /*queuedGops*/) const {
    return CommandGate::kGo;
  }
  // Whether Pause also returns the speed to x1.
  virtual bool PauseResetsSpeed() const { return true; }

  // Set when reading failed or ran past an end; play commands in that direction then do nothing.
  bool EndOfData() const { return endOfData_.load(); }
  void SetEndOfData(bool on) { endOfData_.store(on); }

 private:
  std::atomic<bool> endOfData_{false};
};

}  // namespace orvanto::sources
