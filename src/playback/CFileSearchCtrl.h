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

#include "backup/DBBackupFile.h"
#include "playback/CSearchCtrl.h"
#include "stream/DBGopHdr.h"

class CFileSearchCtrl : public CSearchCtrl {
 public:
  static constexpr size_t kReadBufferSize = 2 * 1024 * 1024;
  static constexpr size_t kNoCursor = static_cast<size_t>(-1);

  using CSearchCtrl::CSearchCtrl;
  ~CFileSearchCtrl() override;

  void StepBackward() override;
  void Backward() override;
  void Forward() override;
  void Stop() override;
  void Pause() override;
  void StepForward() override;
  int Read(const DateTime& t, bool backward) override;
  void Restart(const DateTime& t, bool backward) override;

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
  const DBBackupFile& BackupFile() const { return backup_; }
  const std::vector<recdb::v4::DBGopHdr>& GopHeaders() const { return gopHdrs_; }
  size_t GopCursor() const { return cursor_.load(); }
  bool CursorAtFirst() const { return cursor_.load() == 0 || gopHdrs_.empty(); }
  // Puts the backup cursor on header `index`; reading may go on in both directions from there.
  void SetGopCursor(size_t index);
  void SetEndOfData(bool on) { endOfData_.store(on); }
  int CurrentBlock() const { return currentBlock_; }
  void SetCurrentBlock(int block) { currentBlock_ = block; }
  int BlockCount() const { return blockCount_; }
  void SetBlockCount(int count) { blockCount_ = count; }

 private:
  // Guards of the play commands: false when the command must do nothing.
  bool PlayGuard(bool backward);
  int ReadBackup(const DateTime& t, bool backward);

  int kind_ = kBackupFile;
  DBBackupFile backup_;
  std::vector<recdb::v4::DBGopHdr> gopHdrs_;
  std::atomic<size_t> cursor_{kNoCursor};
  // The last header (forward) or the first (backward) has been read: nothing is left that way.
  std::atomic<bool> readPastLast_{false};
  std::atomic<bool> readPastFirst_{false};
  int currentBlock_ = 0;
  int blockCount_ = 0;
  std::atomic<bool> endOfData_{false};
  std::unique_ptr<uint8_t[]> readBuffer_;
};
