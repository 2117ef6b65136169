/*
 * Opens and checks backup files for the verbs and reads their GOP header lists, ending the verb
 * through Fail with the path in the message whenever a step goes wrong. OpenBackupFile runs first,
 * since ListGops reads the header that the open filled in. UnreadableGop words the error for a GOP
 * whose image could not be read.
 */
#include "cli/BackupInput.h"

#include "cli/CliContext.h"

namespace orvanto::cli {

void OpenBackupFile(backup::BackupFile& file, const std::string& path, const std::string& verb) {
  if (file.open(path) != 0) {
    Fail(verb, "cannot read '" + path + "': " + file.openProblem());
  }
  if (const std::string why = file.whyNotBackupFile(); !why.empty()) {
    Fail(verb, "'" + path + "' is not a backup file: " + why);
  }
}

std::vector<stream::v4::DBGopHdr> ListGops(backup::BackupFile& file, const std::string& path, const std::string& verb) {
  std::vector<stream::v4::DBGopHdr> headers;
  // A header that lists no GOPs is refused before the list is read.
  if (file.hdr().m_gopCount == 0) {
    Fail(verb, "'" + path + "' holds no GOPs (its header lists none)");
  }
  if (file.gopHdrList(headers) < 0) {
    Fail(verb, "the GOP header list of '" + path + "' cannot be read to its end");
  }
  return headers;
}

std::string UnreadableGop(size_t index, const stream::v4::DBGopHdr& g) {
  const std::string what = "GOP " + std::to_string(index) + " (" + std::to_string(g.size) + " bytes at " +
                           std::to_string(g.offset) + ") cannot be read: ";
  // Only two causes are told apart: a size over the buffer, or else an image taken to pass the end
  // of the file.
  return what + (g.size > backup::BackupFile::kGopBufferSize ? "it is larger than the 2 MiB GOP buffer"
                                                             : "it passes the end of the file");
}

}  // namespace orvanto::cli
