/*
 * Implements the shared test helpers: parameter-set bytes from codec::ParameterSets, a temporary
 * directory unique to each process and instance, and a scoped TZ override.
 */
#include "SampleTestSupport.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

#include "codec/H264BitStream.h"
#include "codec/ParameterSets.h"

namespace orvanto::sample {

namespace sampletest {

std::vector<uint8_t> ParameterSetBytes(int width, int height) {
  // MakeHeaders fills a fixed buffer of kBufferBytes and reports the length used; only that prefix
  // is returned.
  std::array<uint8_t, codec::H264BitStream::kBufferBytes> sets{};
  int length = 0;
  codec::ParameterSets().MakeHeaders(width, height, sets.data(), length);
  return {sets.begin(), sets.begin() + length};
}

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  // The process id and a static atomic counter keep directories of parallel test processes, and of
  // one process, apart.
  path_ = std::filesystem::temp_directory_path() /
          ("orvanto-sample-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

ScopedZone::ScopedZone(const char* zone) {
  const char* old = std::getenv("TZ");
  hadZone_ = old != nullptr;
  saved_ = old ? old : "";
  setenv("TZ", zone, 1);
  // tzset makes the C library reread TZ; the destructor restores or removes TZ and rereads it the
  // same way.
  tzset();
}

ScopedZone::~ScopedZone() {
  hadZone_ ? setenv("TZ", saved_.c_str(), 1) : unsetenv("TZ");
  tzset();
}

}  // namespace sampletest

}  // namespace orvanto::sample
