#pragma once
// Files we write are written as NAME.part and take their name only when complete, so that a failed
// or interrupted write never leaves a complete-looking file. Nothing here removes a file: after a
// failure the NAME.part stays for the person to see; every failure comes with its reason in words.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace orvanto::foundation {

// "NAME.part" for NAME.
std::string PartPath(const std::string& path);

// Renames the finished (already synced) NAME.part to NAME, replacing NAME, and syncs the folder so
// that the new name survives a crash. False when the rename fails; the .part then stays.
bool CommitPartFile(const std::string& path);

// Writes NAME through NAME.part: Create makes the .part, the writes fill it, Commit syncs it (fsync),
// closes it and gives it its name. The first failure is kept in words, with the system's reason and the
// path ("cannot write 'out/x.wav.part': No space left on device; the partial file stays"); after it
// nothing more is written and the .part stays.
class PartFile {
 public:
  explicit PartFile(std::string path);
  ~PartFile();  // closes a .part that was not committed; it stays
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;

  // Creates (or empties) NAME.part; a symbolic link in its place is not followed.
  bool Create();
  // Appends behind the previous Write. Every MiB the written bytes start going to the medium (without
  // waiting), so that the sync at the end finds little left to do.
  bool Write(const void* data, size_t size);
  bool Write(std::span<const uint8_t> bytes) { return Write(bytes.data(), bytes.size()); }
  bool WriteAt(int64_t position, const void* data, size_t size);
  // Sets the size; what was never written reads as zeros (and takes no room where the system allows).
  bool Resize(int64_t size);

  // False once NAME.part has been removed from its folder (or the folder with it) while open.
  bool StillInFolder();
  // Syncs the file to the medium, then drops its cached pages so that a read-back reads the medium.
  bool Flush();
  // Reads bytes at offset; a short read is a failure.
  bool ReadAt(uint64_t offset, std::span<uint8_t> bytes);

  bool Commit();
  // Renames NAME back to NAME.part after a commit whose companion file could not be completed.
  void Uncommit();

  // For writers that write through the descriptor themselves: they report a failed write here with its
  // error number. Returns false.
  int Descriptor() const { return descriptor_; }
  bool WriteFailed(int error);

  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  const std::string& Path() const { return path_; }
  std::string PartName() const { return PartPath(path_); }

 private:
  bool Fail(const std::string& what, int error);
  bool FailWith(std::string words);
  bool Usable() const { return Ok() && descriptor_ >= 0; }

  std::string path_;
  int descriptor_ = -1;
  bool created_ = false;
  int64_t end_ = 0;
  int64_t writtenBackTo_ = 0;
  std::string error_;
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

// Writes a small file whole: bytes into NAME.part, synced, then renamed to NAME and the folder synced.
// False (and why) when any step fails; what was written then stays under the .part name.
bool WriteFileThroughPart(const std::string& path, std::string_view bytes, std::string& reason);

}  // namespace orvanto::foundation
