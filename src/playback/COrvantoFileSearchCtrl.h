#pragma once
// The file controller tied to the main window: opening with its messages and the set-up of slider,
// buttons and pane grid, the seek to a time, channel titles, the state text of every pane, and
// presentation through the main window's frame path.

#include <cstdint>
#include <optional>
#include <string>

#include "playback/CFileSearchCtrl.h"

namespace orvanto::playback {

class MainWindowModel;

class COrvantoFileSearchCtrl : public CFileSearchCtrl {
 public:
  // mainWindow may be null: then nothing is presented and no position is posted.
  COrvantoFileSearchCtrl(platform::MessageLoop& loop, foundation::TickTimer::Mode timerMode, MainWindowModel* mainWindow);
  ~COrvantoFileSearchCtrl() override;

  void StepBackward() override;
  void Backward() override;
  void Forward() override;
  void Stop() override;
  void Pause() override;
  void StepForward() override;
  bool Seek(foundation::DateTime& t, bool backward) override;
  void OnPositionChanged() override;
  void Present(const stream::FrameHeader& frame, uint8_t* payload) override;
  void Open(const std::string& path, const std::optional<std::string>& indexPath) override;
  void SetChannelNames() override;

  void UpdateStateText();
  uint16_t ChannelMask() const { return channelMask_; }

  // "|<", "<", ">", "S", "||", ">|"; the playing states with " x<factor>".
  static std::string StateText(int state, int speedLevel);
  // "CAM-<n>", or "CH-<n>" for the restricted product type.
  static std::string ChannelTitle(int index);

 private:
  void ShowFailed();
  void SetUpChannels(int gridSize);
  bool SeekBackup(const foundation::DateTime& t, bool backward);
  bool SeekBlock(const foundation::DateTime& t);

  MainWindowModel* const mainWindow_;
  uint16_t channelMask_ = 0xFFFF;
};

}  // namespace orvanto::playback
