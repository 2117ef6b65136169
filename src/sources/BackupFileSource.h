#pragma once
// A backup file (*.backupdb) as a recording source: read GOP by GOP through its header list, a few GOPs
// per read (more at higher speeds and larger grids).
//
// Opening checks the header and the GOP list before anything plays, and says what is wrong. A file that
// ends early (cut off while copying) plays up to the last frame it holds: the GOP it ends in gives its
// complete frames, and playback then ends with "The recording ends early ...".

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backup/BackupFile.h"
#include "sources/RecordingSource.h"
#include "stream/DBGopHdr.h"

namespace orvanto::sources {

class BackupFileSource final : public RecordingSource {
 public:
  static constexpr size_t kReadBufferSize = 2 * 1024 * 1024;

  explicit BackupFileSource(std::string path) : path_(std::move(path)) {}

  std::optional<OpenedRecording> Open(OpenFailure& failure) override;
  bool IsOpen() const override { return file_.isOpen(); }
  GopImageKind Kind() const override { return GopImageKind::kBackupFile; }
  std::string Name() const override;
  uint16_t ChannelMask() const override { return channelMask_; }
  ReadResult Read(const ReadRequest& request, GopSink& sink) override;
  std::optional<UserMessage> ReadFailureMessage() const override { return endsEarly_; }
  std::optional<GopOrigin> SkipUnreadable(bool backward) override;
  SeekTarget Locate(const foundation::DateTime& t, bool backward) override;
  std::optional<foundation::DateTime> LastGopStart() override;
  CommandGate Gate(TransportCommand command, PlayState state, int queuedGops) const override;

 private:
  static constexpr size_t kNoCursor = static_cast<size_t>(-1);

  // Opens the file and reads its GOP list; on failure the detail of the message.
  std::optional<std::string> OpenAndList();
  // What is wrong with the GOP list (empty: nothing), checked before anything plays.
  std::string DamageInList() const;
  bool CursorAtFirst() const { return cursor_.load() == 0 || headers_.empty(); }
  bool HiddenByItsEntry(size_t index, const foundation::DateTime& t);
  std::optional<SourceDamage> UncountedEntries();
  // Puts the cursor on header `index`; reading may go on in both directions from there.
  void SetCursor(size_t index);
  // Queues the GOP the cursor is on when it starts on the right side of the position: 1 when queued, 0
  // when not, -1 when the file ends before the GOP does (what could be read of it is queued).
  int QueueCursorGop(const ReadRequest& request, GopSink& sink);

  const std::string path_;
  backup::BackupFile file_;
  std::vector<stream::v4::DBGopHdr> headers_;
  uint16_t channelMask_ = 0xFFFF;
  std::atomic<size_t> cursor_{kNoCursor};  // read by the command gates while a tick reads
  // The last header (forward) or the first (backward) has been read: nothing is left that way.
  bool readPastLast_ = false;
  bool readPastFirst_ = false;
  std::optional<UserMessage> endsEarly_;  // set by the read that met the end of the file
  std::optional<SourceDamage> uncounted_;  // told to the sink of the first read after opening
  std::unique_ptr<uint8_t[]> readBuffer_;
};

}  // namespace orvanto::sources
