/*
 * Keeps a backup folder's SHA256SUMS file in step with the files in it. Append opens the file for
 * appending, ends an unfinished last line, adds all entries in one write and syncs before closing.
 * Rename reads the file line by line, renames matching lines and rewrites the whole file only when
 * some line changed.
 */
#include "diskbackup/Sha256Sums.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "foundation/PartFile.h"
#include "foundation/Sha256.h"

namespace orvanto::diskbackup {
namespace {

constexpr size_t kDigits = 64;

// The name a line gives, in either of the forms sha256sum writes ("  name" or " *name").
std::string NameOf(const std::string& line) {
  // Lines shorter than the digits plus the two separator characters, or with any other separator,
  // give an empty name.
  if (line.size() < kDigits + 2 || line[kDigits] != ' ' || (line[kDigits + 1] != ' ' && line[kDigits + 1] != '*')) {
    return {};
  }
  return line.substr(kDigits + 2);
}

}  // namespace

Sha256Sums::Sha256Sums(const std::string& folder) : folder_(folder), path_(folder + "/SHA256SUMS") {}

bool Sha256Sums::Append(const std::vector<Entry>& entries, std::string& reason) const {
  const int fd = ::open(path_.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    reason = "cannot open '" + path_ + "': " + std::strerror(errno);
    return false;
  }
  std::string text;
  // A file that does not end its last line (edited by hand) gets its line ended first.
  const off_t size = ::lseek(fd, 0, SEEK_END);
  char last = '\n';
  // If the read fails, last stays '\n' and no newline is added.
  if (size > 0 && ::pread(fd, &last, 1, size - 1) == 1 && last != '\n') {
    text += '\n';
  }
  for (const Entry& e : entries) {
    text += foundation::Sha256SumsLine(e.sha256, e.name);
  }
  // A short write counts as a failure, and the lines only count as written once fsync succeeds.
  const bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size()) && ::fsync(fd) == 0;
  if (!ok) {
    reason = "cannot append to '" + path_ + "': " + std::strerror(errno);
  }
  ::close(fd);
  return ok;
}

bool Sha256Sums::Rename(const std::string& from, const std::string& to, std::string& reason) const {
  std::ifstream in(path_, std::ios::binary);
  if (!in) {
    return true;  // no sums yet
  }
  std::string rewritten;
  bool changed = false;
  for (std::string line; std::getline(in, line);) {
    if (NameOf(line) == from) {
      // Keeps the digest and its separator, so a ' *' mark survives; for example '<digits>  a.ts'
      // renamed to a.ts.old becomes '<digits>  a.ts.old'.
      line = line.substr(0, kDigits + 2) + to;
      changed = true;
    }
    rewritten += line + "\n";
  }
  if (!changed) {
    return true;
  }
  return foundation::WriteFileThroughPart(path_, rewritten, reason);
}

}  // namespace orvanto::diskbackup
