#pragma once
// Files we write are written as NAME.part and take their name only when complete, so that a failed
// or interrupted write never leaves a complete-looking file. Nothing here removes a file: after a
// failure the NAME.part stays for the person to see; every failure comes with its reason in words.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <string_view>

namespace orvanto::foundation {

// "NAME.part" for NAME.
std::string PartPath(const std::string& path);

// Renames the finished (already synced) NAME.part to NAME, replacing NAME, and syncs the folder so
// that the new name survives a crash. False when the rename fails; the .part then stays.
bool CommitPartFile(const std::string& path);

// A file written as NAME.part: created, written, flushed to the medium, read back, and renamed into
// place only when its owner commits it.
class PartFile {
 public:
  explicit PartFile(std::string finalPath);
  ~PartFile();
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;

  const std::string& finalPath() const { return finalPath_; }
  const std::string& partPath() const { return partPath_; }

  // Creates (or empties) NAME.part; a symbolic link in its place is not followed.
  bool Create(std::string& reason);
  // Appends, and starts writing the bytes to the medium at once (without waiting), so that the
  // flush at the end finds little left to do.
  bool Write(std::span<const uint8_t> bytes, std::string& reason);
  // False once NAME.part has been removed from its folder (or the folder with it) while open.
  bool StillInFolder(std::string& reason) const;
  // Flushes the file to the medium, then drops its cached pages so that reading back reads the medium
  // (sequentially, with the larger read-ahead that allows).
  bool Flush(std::string& reason);
  // Reads bytes at offset; a short read is a failure.
  bool ReadAt(uint64_t offset, std::span<uint8_t> bytes, std::string& reason) const;
  // Closes and renames NAME.part to NAME (replacing nothing: the caller has moved an old NAME aside).
  bool Commit(std::string& reason);
  // Renames NAME back to NAME.part after a commit whose pair could not be completed.
  void Uncommit();

 private:
  bool Close(std::string& reason);

  std::string finalPath_;
  std::string partPath_;
  int fd_ = -1;
  uint64_t size_ = 0;
};

// Flushes a folder's entries (a rename into it) to the medium.
bool SyncFolder(const std::string& folder, std::string& reason);

// Moves an existing file aside to aside without replacing a file of that name; true when there was
// nothing to move.
bool MoveAside(const std::string& path, const std::string& aside, std::string& reason);

// Moves the file `from` to `to`, replacing a file there. Within a file system it is renamed; across
// file systems it is copied to to.part, synced, renamed into place, and only then removed at `from`.
// False when it could not be moved: `from` is then still there (a partial copy stays as to.part).
bool MoveFile(const std::string& from, const std::string& to);

// Writes a small file whole: bytes into NAME.part, flushed, then renamed to NAME and the folder
// flushed. False (and why) when any step fails; what was written then stays under the .part name.
bool WriteFileThroughPart(const std::string& path, std::string_view bytes, std::string& reason);

}  // namespace orvanto::foundation
