#pragma once
// Small helpers shared by the sample writer's tests.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace orvanto::sample {

namespace sampletest {

// The fixed parameter-set pair for a picture size, as the decode path puts in front of key frames.
std::vector<uint8_t> ParameterSetBytes(int width, int height);

// A fresh directory under the system's temporary directory, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Sets the process's time zone (TZ) while it lives, then puts the previous one back.
class ScopedZone {
 public:
  explicit ScopedZone(const char* zone);
  ~ScopedZone();
  ScopedZone(const ScopedZone&) = delete;
  ScopedZone& operator=(const ScopedZone&) = delete;

 private:
  std::string saved_;
  bool hadZone_ = false;
};

}  // namespace sampletest

}  // namespace orvanto::sample
