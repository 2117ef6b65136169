// The carve's scan against a plain sequential read of the same bytes, in one process: a version 4 disk
// image in the page cache, its recorded groups (full of GOPs) and its whole data area (with two unused,
// all-zero groups). Also the candidate search alone over zero bytes and over random bytes (the worst case:
// a block full of what no GOP header can be), in bytes per second.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/Diagnostics.h"
#include "recovery/DiskScanner.h"
#include "recovery/GopRecogniser.h"
#include "sample/RecorderDisk.h"

using namespace orvanto;

namespace {

constexpr uint32_t kRecordedGroups = 4;

const std::string& ImagePath() {
  static const std::string path = [] {
    foundation::diag::SetSink([](std::string_view) {});  // the readers' lines are not measured
    const auto dir = std::filesystem::temp_directory_path() / "orvanto-bench-carve";
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "disk-v4.img").string();
    if (!std::filesystem::exists(file)) {
      sample::DiskImageOptions disk;
      disk.groups = kRecordedGroups;
      sample::SampleOptions options;
      options.seconds = 155;  // four channels fill 31 of a group's 32 blocks
      sample::SampleSummary summary;
      std::string error;
      if (!sample::WriteDiskImage(file, disk, options, summary, error)) {
        std::fprintf(stderr, "bench_carve: %s\n", error.c_str());
        std::abort();
      }
    }
    // Into the page cache: the figures are of reading from memory, as dd's are in the side-by-side script.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<uint8_t> chunk(size_t{4} << 20);
    while (::read(fd, chunk.data(), chunk.size()) > 0) {
    }
    ::close(fd);
    return file;
  }();
  return path;
}

// The scanner of the image, opened once.
recovery::DiskScanner& Scanner() {
  static recovery::DiskScanner* scanner = [] {
    auto* opened = new recovery::DiskScanner;
    std::string error;
    if (!opened->Open(ImagePath(), error)) {
      std::fprintf(stderr, "bench_carve: %s\n", error.c_str());
      std::abort();
    }
    return opened;
  }();
  return *scanner;
}

class NoHandler final : public recovery::DiskScanner::Handler {
 public:
  void Found(const recovery::FoundGop&) override { ++gops; }
  size_t gops = 0;
};

recovery::GroupSelection Selection(bool recordedOnly) {
  recovery::GroupSelection groups;
  if (recordedOnly) groups.ranges.emplace_back(0, kRecordedGroups - 1);
  return groups;
}

// The scan of the recorded groups (arg 1) or of every group (arg 0).
void BM_Scan(benchmark::State& state) {
  recovery::DiskScanner& scanner = Scanner();
  const recovery::GroupSelection groups = Selection(state.range(0) == 1);
  uint64_t bytes = 0;
  for (auto _ : state) {
    NoHandler handler;
    bytes += scanner.Scan(groups, handler).bytesRead;
    benchmark::DoNotOptimize(handler.gops);
  }
  state.SetBytesProcessed(int64_t(bytes));
}
BENCHMARK(BM_Scan)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// What `dd bs=4M` does with the same bytes: sequential 4 MiB reads into one buffer, nothing else.
void BM_PlainRead(benchmark::State& state) {
  const recovery::DiskScanner& scanner = Scanner();
  const uint64_t length = scanner.BytesToScan(Selection(state.range(0) == 1));
  const int64_t first = scanner.DiskBytes() - int64_t(scanner.BytesToScan(Selection(false)));
  const int fd = ::open(ImagePath().c_str(), O_RDONLY | O_CLOEXEC);
  constexpr size_t kRead = size_t{4} << 20;
  const auto buffer = std::make_unique<uint8_t[]>(kRead);
  uint64_t bytes = 0;
  for (auto _ : state) {
    for (uint64_t done = 0; done < length; done += kRead) {
      bytes += uint64_t(::pread(fd, buffer.get(), kRead, first + int64_t(done)));
    }
  }
  ::close(fd);
  state.SetBytesProcessed(int64_t(bytes));
}
BENCHMARK(BM_PlainRead)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The candidate search over one data block of zeros (arg 0), of random bytes (arg 1), or of recorded
// GOPs searched byte by byte (arg 2: what a search goes through in an overwritten block's old bytes).
void BM_NextCandidate(benchmark::State& state) {
  std::vector<uint8_t> block(recdb::V4::kBlkSize, 0);
  if (state.range(0) == 1) {
    std::mt19937 random(7);
    for (auto& b : block) b = uint8_t(random());
  } else if (state.range(0) == 2) {
    const int fd = ::open(ImagePath().c_str(), O_RDONLY | O_CLOEXEC);
    const int64_t dataArea = Scanner().DiskBytes() - int64_t(Scanner().BytesToScan(Selection(false)));
    benchmark::DoNotOptimize(::pread(fd, block.data(), block.size(), dataArea));
    ::close(fd);
  }
  size_t candidates = 0;
  for (auto _ : state) {
    for (size_t p = 0; (p = recovery::GopRecogniser<recdb::V4>::NextCandidate(block, p)) < block.size(); ++p) {
      ++candidates;
    }
  }
  benchmark::DoNotOptimize(candidates);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(block.size()));
}
BENCHMARK(BM_NextCandidate)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
