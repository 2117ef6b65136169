#pragma once
// Files we write are written as NAME.part and take their name only when complete, so that a failed
// or interrupted write never leaves a complete-looking file. After a failure the NAME.part stays for the
// person to see; every failure comes with its reason in words. A NAME.part is always created afresh and
// never through a link, and no output may be (or replace, or move aside) a file open as a recording.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace orvanto::foundation {

// "NAME.part" for NAME.
std::string PartPath(const std::string& path);

// Why NAME cannot be an output, in words: NAME or NAME.part is (through any link) a file open as a
// recording. Empty when it can be.
std::string OutputClash(const std::string& path);

// Creates the file at `path` afresh for reading and writing, never through a link: a regular file left
// there (a stale NAME.part of an earlier run) is removed first; anything else in its place (a symbolic
// link, a folder, a device) is left alone and the creation fails with EEXIST, as it does for a file open
// as a recording (EBUSY). The descriptor, or -1 with errno set.
int CreateFresh(const std::string& path);

// Renames the finished (already synced) NAME.part to NAME, replacing NAME, and syncs the folder so
// that the new name survives a crash. False when the rename fails, or NAME is a file open as a recording
// (errno EBUSY); the .part then stays.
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

  // Creates NAME.part afresh (CreateFresh); refused, in words, when NAME or NAME.part is a file open as a
  // recording or something other than a regular file stands at NAME.part.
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

  // Syncs and closes NAME.part, complete, to take its name later (CommitPartFile): for jobs whose files
  // take their names together once all are written.
  bool Finish();
  // Finish, then the rename to NAME.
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
// nothing to move. A file open as a recording is never moved.
bool MoveAside(const std::string& path, const std::string& aside, std::string& reason);

// Moves the file `from` to `to`, replacing a file there. Within a file system it is renamed; across
// file systems it is copied to to.part, synced, renamed into place, and only then removed at `from`.
// False when it could not be moved: `from` is then still there (a partial copy stays as to.part). A file
// open as a recording at `to` is never replaced.
bool MoveFile(const std::string& from, const std::string& to);

// Writes a small file whole: bytes into NAME.part, synced, then renamed to NAME and the folder synced.
// False (and why) when any step fails; what was written then stays under the .part name.
bool WriteFileThroughPart(const std::string& path, std::string_view bytes, std::string& reason);
// The same without the rename: NAME.part is complete and synced, to take its name with CommitPartFile.
bool WritePartFile(const std::string& path, std::string_view bytes, std::string& reason);

}  // namespace orvanto::foundation
