#pragma once
// Generated recorder disk images, the events of a search or copy as an owner sees them, and checks
// of the files a copy leaves in its folder.

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "diskbackup/BackupEvents.h"
#include "support/TestSupport.h"
#include "recdb/DB.h"
#include "sample/RecorderDisk.h"

namespace orvanto::test {

// A disk image of the version with `groups` recorded groups of two channels, 4 s each, 8 hours apart
// from 2025-06-01 12:00 (UTC: the tests set TZ).
inline std::string MakeDiskImage(const TempDir& dir, const std::string& name, int version, uint32_t groups) {
  sample::SampleOptions options;
  options.channels = 2;
  options.seconds = 4;
  sample::DiskImageOptions disk;
  disk.version = version;
  disk.groups = groups;
  sample::SampleSummary summary;
  std::string error;
  const std::string path = dir.File(name);
  EXPECT_TRUE(sample::WriteDiskImage(path, disk, options, summary, error)) << error;
  return path;
}

// The database of one image, loaded as the disk dialog loads it.
template <class Tr>
std::unique_ptr<recdb::BasicDB<Tr>> LoadDatabase(const TempDir& dir, const std::string& image) {
  auto db = std::make_unique<recdb::BasicDB<Tr>>(dir.File("no-zones.csv"), dir.File("no-zone"));
  EXPECT_EQ(db->initialize(0, {recdb::BasicDisk<Tr>(image)}), 0);
  return db;
}

// Every event of a run, kept in arrival order; hooks run on the worker thread as the events arrive.
// Read once the worker has been joined.
class RecordedEvents final : public orvanto::diskbackup::BackupEvents {
 public:
  void RowListed(const orvanto::diskbackup::Row& row, uint32_t sizeMegabytes) override {
    rows.push_back(row);
    sizes.push_back(sizeMegabytes);
    if (onRow) onRow(rows.size());
  }
  void Progress(int percent) override {
    progress.push_back(percent);
    if (onProgress) onProgress(percent);
  }
  void GroupCopied(const orvanto::diskbackup::CopiedGroup& group) override {
    copied.push_back(group);
  }
  void Finished(const orvanto::diskbackup::Outcome& outcome) override {
    finished.push_back(outcome);
  }

  std::function<void(size_t rows)> onRow;
  std::function<void(int percent)> onProgress;
  std::vector<orvanto::diskbackup::Row> rows;
  std::vector<uint32_t> sizes;
  std::vector<int> progress;
  std::vector<orvanto::diskbackup::CopiedGroup> copied;
  std::vector<orvanto::diskbackup::Outcome> finished;
};

inline std::string WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// Overwrites bytes in place, as another writer would.
inline void PatchFile(const std::string& path, int64_t at, const std::string& bytes) {
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(at);
  file.write(bytes.data(), std::streamsize(bytes.size()));
}

// The names in a folder, sorted.
inline std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// `sha256sum -c` accepts the folder's SHA256SUMS.
inline bool SumsCheck(const std::string& folder) {
  return std::system(("cd '" + folder + "' && sha256sum --quiet --strict -c SHA256SUMS >/dev/null 2>&1").c_str()) == 0;
}

// size bytes of file a at offset a equal those of b at offset b.
inline bool SameBytes(const std::string& a, int64_t atA, const std::string& b, int64_t atB, int64_t size) {
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  fa.seekg(atA);
  fb.seekg(atB);
  std::vector<char> ba(1 << 22), bb(1 << 22);
  for (int64_t done = 0; done < size;) {
    const auto n = std::streamsize(std::min<int64_t>(int64_t(ba.size()), size - done));
    if (!fa.read(ba.data(), n) || !fb.read(bb.data(), n) || !std::equal(ba.begin(), ba.begin() + n, bb.begin())) {
      return false;
    }
    done += n;
  }
  return true;
}

// Runs body in a child process and returns what it reports; the child may change its limits and
// mounts without touching this process. A body that cannot set up reports "SKIP ...".
inline std::string InChild(const std::function<std::string()>& body) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) {
    return "SKIP no pipe";
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeFds[0]);
    const std::string report = body();
    const ssize_t ignored = ::write(pipeFds[1], report.data(), report.size());
    (void)ignored;
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  std::string report;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
    report.append(buffer, size_t(n));
  }
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? report : "child failed: " + report;
}

}  // namespace orvanto::test
