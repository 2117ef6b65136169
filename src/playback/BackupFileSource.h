#pragma once
// A backup file (*.backupdb) as a recording source: read GOP by GOP through its header list, a few GOPs
// per read (more at higher speeds and larger grids).

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "backup/BackupFile.h"
#include "playback/RecordingSource.h"
#include "stream/DBGopHdr.h"

namespace orvanto::playback {

class BackupFileSource final : public RecordingSource {
 public:
  static constexpr size_t kReadBufferSize = 2 * 1024 * 1024;

  explicit BackupFileSource(std::string path) : path_(std::move(path)) {}

  std::optional<OpenedRecording> Open(UserMessage& failure) override;
  bool IsOpen() const override { return file_.isOpen(); }
  GopImageKind Kind() const override { return GopImageKind::kBackupFile; }
  uint16_t ChannelMask() const override { return channelMask_; }
  ReadResult Read(const ReadRequest& request, GopSink& sink) override;
  std::optional<GopOrigin> SkipUnreadable(bool backward) override;
  SeekTarget Locate(const foundation::DateTime& t, bool backward) override;
  CommandGate Gate(TransportCommand command, PlayState state, int queuedGops) const override;

 private:
  static constexpr size_t kNoCursor = static_cast<size_t>(-1);

  bool CursorAtFirst() const { return cursor_.load() == 0 || headers_.empty(); }
  // Puts the cursor on header `index`; reading may go on in both directions from there.
  void SetCursor(size_t index);

  const std::string path_;
  backup::BackupFile file_;
  std::vector<stream::v4::DBGopHdr> headers_;
  uint16_t channelMask_ = 0xFFFF;
  std::atomic<size_t> cursor_{kNoCursor};  // read by the command gates while a tick reads
  // The last header (forward) or the first (backward) has been read: nothing is left that way.
  bool readPastLast_ = false;
  bool readPastFirst_ = false;
  std::unique_ptr<uint8_t[]> readBuffer_;
};

}  // namespace orvanto::playback
