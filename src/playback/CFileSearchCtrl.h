#pragma once
// The controller of files copied off a recorder: which kind of file is open, its read cursor, Read,
// Restart and the guards of the play commands. Backup files (kind 2) are read GOP by GOP through their
// header list; the `.dat` pairs of the recorder database (kinds 0 and 1) read one data block per Read.

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backup/BackupFile.h"
#include "playback/PlaybackController.h"
#include "recdb/DBFile.h"
#include "stream/DBGopHdr.h"

namespace orvanto::playback {

class CFileSearchCtrl : public PlaybackController {
 public:
  static constexpr size_t kReadBufferSize = 2 * 1024 * 1024;
  static constexpr size_t kNoCursor = static_cast<size_t>(-1);

  using PlaybackController::PlaybackController;
  ~CFileSearchCtrl() override;

  void StepBackward() override;
  void Backward() override;
  void Forward() override;
  void Stop() override;
  void Pause() override;
  void StepForward() override;
  int Read(const foundation::DateTime& t, bool backward) override;
  void Restart(const foundation::DateTime& t, bool backward) override;

  // Opens a backup file (no index path) or a `.dat` pair.
  virtual void Open(const std::string& /*path*/, const std::optional<std::string>& /*indexPath*/) {}
  virtual void SetChannelNames() {}

  bool IsOpen() const;
  void CloseAll();
  int OpenDatPair(const std::string& dataPath, const std::string& indexPath);
  int OpenBackupFile(const std::string& path);

  int SourceKind() const { return kind_; }
  bool EndOfData() const { return endOfData_.load(); }

 protected:
  const backup::BackupFile& Backup() const { return backup_; }
  const std::vector<stream::v4::DBGopHdr>& GopHeaders() const { return gopHdrs_; }
  size_t GopCursor() const { return cursor_.load(); }
  bool CursorAtFirst() const { return cursor_.load() == 0 || gopHdrs_.empty(); }
  // Puts the backup cursor on header `index`; reading may go on in both directions from there.
  void SetGopCursor(size_t index);
  void SetEndOfData(bool on) { endOfData_.store(on); }
  int CurrentBlock() const { return currentBlock_; }
  void SetCurrentBlock(int block) { currentBlock_ = block; }
  int BlockCount() const { return blockCount_; }
  void SetBlockCount(int count) { blockCount_ = count; }
  // The group of an open `.dat` pair, from block 0's header and the group header copy it carries. The
  // channel mask joins both: a channel that starts after block 0 is in the group's bits only.
  int ReadDatGroup(uint16_t& channelMask, uint32_t& first, uint32_t& last, int& blocks);
  // A data block's GOP count and end time; -1 when its header cannot be read.
  int ReadDatBlockHeader(int blkNo, uint32_t& count, uint32_t& end);

 private:
  // Guards of the play commands: false when the command must do nothing.
  bool PlayGuard(bool backward);
  int ReadBackup(const foundation::DateTime& t, bool backward);
  template <class Tr>
  int ReadDatBlock(recdb::BasicDBFile<Tr>& file, std::unique_ptr<recdb::BasicDataBlk<Tr>>& block, const foundation::DateTime& t,
                   bool backward);

  int kind_ = kBackupFile;
  backup::BackupFile backup_;
  recdb::v3::DBFile dat3_;
  recdb::v4::DBFile dat4_;
  std::unique_ptr<recdb::v3::DBDataBlk> block3_;
  std::unique_ptr<recdb::v4::DBDataBlk> block4_;
  std::vector<stream::v4::DBGopHdr> gopHdrs_;
  std::atomic<size_t> cursor_{kNoCursor};
  // The last header (forward) or the first (backward) has been read: nothing is left that way.
  std::atomic<bool> readPastLast_{false};
  std::atomic<bool> readPastFirst_{false};
  int currentBlock_ = 0;
  int blockCount_ = 0;
  std::atomic<bool> endOfData_{false};
  std::unique_ptr<uint8_t[]> readBuffer_;
};

}  // namespace orvanto::playback
