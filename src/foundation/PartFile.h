#pragma once
// Files we write are written as NAME.part and take their name only when complete, so that a failed
// or interrupted write never leaves a complete-looking file.

#include <cstddef>
#include <cstdint>
#include <string>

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

  bool Create();
  // Appends behind the previous Write.
  bool Write(const void* data, size_t size);
  bool WriteAt(int64_t position, const void* data, size_t size);
  // Sets the size; what was never written reads as zeros (and takes no room where the system allows).
  bool Resize(int64_t size);
  bool Commit();

  // For writers that write through the descriptor themselves: they report a failed write here with its
  // error number. Returns false.
  int Descriptor() const { return descriptor_; }
  bool WriteFailed(int error);

  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  const std::string& Path() const { return path_; }

 private:
  bool Fail(const std::string& what, int error);

  std::string path_;
  int descriptor_ = -1;
  bool created_ = false;
  int64_t end_ = 0;
  std::string error_;
};

}  // namespace orvanto::foundation
