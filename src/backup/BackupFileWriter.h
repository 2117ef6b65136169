#pragma once
// Writes a backup file as a recorder exports one: the 512-byte file header, the list of GOP headers
// (its length is fixed when the file is opened and the room for it reserved), then the GOP images.
// Every image is placed at the current end of the file, and its header's offset says where. The file is
// written as NAME.part and takes its name only when Finish has written and synced all of it.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "backup/BackupFileHeader.h"
#include "foundation/PartFile.h"
#include "stream/DBGopHdr.h"

namespace orvanto::backup {

class BackupFileWriter {
 public:
  // Creates (or truncates) NAME.part and reserves room for gopCount headers. False on failure.
  bool Open(const std::string& path, const BackupFileHeader& hdr);
  // Where the next GOP image goes: give its header this offset, then Add it.
  uint64_t NextPosition() const { return position_; }
  // Writes the version 4 image at NextPosition() and hdr into the list; hdr must carry NextPosition() as
  // offset and the image's length as size. False on a write failure, when the list is already full, or
  // when the image would end past the 32-bit offsets of the format.
  bool Add(const stream::v4::DBGopHdr& hdr, std::span<const uint8_t> image);
  // Writes the file header and the GOP header list, syncs the file and gives it its name. False unless
  // every reserved header was added and everything was written.
  bool Finish();
  // Why the last call failed, in words (with the system's reason and the path for a failed write).
  const std::string& Error() const { return error_; }

 private:
  bool Refuse(std::string why);

  std::unique_ptr<foundation::PartFile> file_;
  BackupFileHeader hdr_;
  std::vector<stream::v4::DBGopHdr> headers_;
  uint64_t position_ = 0;
  std::string error_;
};

}  // namespace orvanto::backup
