#pragma once
// The SHA256SUMS file of a backup folder, one line per finished file in the form `sha256sum -c`
// reads: 64 hex digits, two spaces, the file's name within the folder.

#include <string>
#include <utility>
#include <vector>

namespace orvanto::diskbackup {

class Sha256Sums {
 public:
  struct Entry {
    std::string sha256;  // lower-case hex
    std::string name;    // within the folder
  };

  explicit Sha256Sums(const std::string& folder);

  const std::string& path() const { return path_; }

  // Appends the lines and flushes them to the medium.
  bool Append(const std::vector<Entry>& entries, std::string& reason) const;
  // A file moved aside takes its lines with it: lines naming `from` are rewritten to name `to`
  // (the whole file is written anew beside the old and renamed over it).
  bool Rename(const std::string& from, const std::string& to, std::string& reason) const;

 private:
  std::string folder_;
  std::string path_;
};

}  // namespace orvanto::diskbackup
