#pragma once
// What a playback controller shows, and where: the main window's model implements it, tests record it.
// The controller never reaches past this interface to the windows.
//
// Threads: the controller calls every function from its owner's thread (the player's), which is not the
// UI thread. An implementation hops to its UI thread where it needs to (messages, the slider and the
// layout buttons do); the panes and the presenter take their calls where they come.

#include <cstdint>
#include <string>

#include "foundation/DateTime.h"
#include "playback/SourceNames.h"
#include "stream/FrameHeader.h"

namespace orvanto::playback {

// How the grid is set up for a source's channels.
struct ChannelGrid {
  int channelCount = 4;  // 4, 8 or 16
  int gridSize = 2;      // panes per row: 2, 3 or 4
};

// The controller's state as a frame is presented.
struct PlaybackStatus {
  bool hasController = false;
  PlayState state = PlayState::kStopped;
  int speedLevel = 0;
  int channelCount = 0;
  int64_t positionMs = 0;  // the clock
};

class PlaybackView {
 public:
  // A message box (any thread; does not wait).
  virtual void ShowMessage(const UserMessage& message) = 0;
  // The state text of every channel's pane ("|<", ">", "> x4", "||", ...).
  virtual void ShowPlayState(const std::string& text) = 0;
  virtual void SetAudio(bool on) = 0;
  virtual bool ShowsSinglePane() const = 0;

  // Another recording opens in place of the one open (chosen: the file the person chose, empty for a disk): every pane is
  // cleared and titled afresh, and the presenter forgets the frames it showed.
  virtual void RecordingOpened(const std::string& chosen) = 0;
  // The grid, the layout buttons and the channel titles for a source that was just opened.
  virtual void SetUpChannels(const ChannelGrid& grid) = 0;
  // Clears the panes of the first `channelCount` channels and gives them their titles again.
  virtual void ResetChannelPanes(int channelCount) = 0;
  // The slider covers first .. last; its position goes to first.
  virtual void SetRange(const foundation::DateTime& first, const foundation::DateTime& last) = 0;
  // The clock moved: the slider follows on the UI thread.
  virtual void PositionChanged() = 0;

  // Fresh decoders for all channels before a seek.
  virtual void InitDecoders(int width, int height) = 0;
  // A due frame: decode and show it (status: the controller's as it presents). endsGop: the controller presents no further frame of
  // the frame's GOP now, so a decoder that holds pictures back (B-frames) gives them out. True when a
  // picture was shown; with B-frames the first frames of a GOP show none.
  virtual bool PresentFrame(const stream::FrameHeader& header, uint8_t* payload, bool endsGop,
                            const PlaybackStatus& status) = 0;
  // The channel has no picture at the clock: its pane shows none, and says so.
  virtual void ShowNoVideo(int channel) = 0;

 protected:
  ~PlaybackView() = default;
};

}  // namespace orvanto::playback
