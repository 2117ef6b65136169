// The integrity report over damaged recordings. The input damages a known sample: its first byte picks
// the sample (a backup file of watermarked channels, or a version 4 or version 3 .dat/.idx pair), the
// rest is patches, each: offset u32 (little-endian, taken modulo the sample's used bytes), length u8,
// then that many bytes written there. The report is made over the whole recording, sealed read-only
// (ReadOnlyFile.h), and must keep one promise: it never says "holds" when a GOP was dropped, that is, a
// report that holds counts every frame of the undamaged sample.

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "QuietDiagnostics.h"
#include "ReadOnlyFile.h"
#include "SparseImage.h"
#include "evidence/Verification.h"
#include "foundation/Diagnostics.h"
#include "sample/RecorderDisk.h"
#include "sample/SampleRecording.h"

namespace orvanto::fuzz {
namespace {

namespace fs = std::filesystem;

constexpr size_t kPiece = 64 * 1024;  // the used parts of a sample are kept in pieces of this size

// One file of a sample: its size and its pieces that hold anything.
struct SampleFile {
  uint64_t size = 0;
  std::vector<uint64_t> positions;
  std::vector<std::vector<uint8_t>> pieces;
};

struct Sample {
  std::string extension;             // ".backupdb" or ".dat" (with its ".idx")
  std::vector<SampleFile> files;     // the backup file, or the .dat and the .idx
  std::vector<evidence::ChannelLedger> channels;  // what the undamaged sample's report counts
};

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz harness: %s\n", what.c_str());
  std::abort();
}

SampleFile ReadSampleFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  SampleFile file;
  std::vector<uint8_t> piece(kPiece);
  while (in.read(reinterpret_cast<char*>(piece.data()), kPiece) || in.gcount() > 0) {
    piece.resize(static_cast<size_t>(in.gcount()));
    if (std::any_of(piece.begin(), piece.end(), [](uint8_t b) { return b != 0; })) {
      file.positions.push_back(file.size);
      file.pieces.push_back(piece);
    }
    file.size += piece.size();
    piece.resize(kPiece);
  }
  return file;
}

// The sample's files with the patches of the input applied to their used bytes (all pieces of all
// files, one after another).
std::vector<SampleFile> Damaged(const Sample& sample, std::span<const uint8_t> patches) {
  std::vector<SampleFile> files = sample.files;
  std::vector<std::vector<uint8_t>*> pieces;
  std::vector<uint64_t> ends;  // of each piece in the used bytes
  for (SampleFile& file : files) {
    for (auto& piece : file.pieces) {
      pieces.push_back(&piece);
      ends.push_back((ends.empty() ? 0 : ends.back()) + piece.size());
    }
  }
  const uint64_t used = ends.empty() ? 0 : ends.back();
  while (patches.size() >= 5 && used > 0) {
    uint32_t offset = 0;
    std::memcpy(&offset, patches.data(), 4);
    const size_t length = std::min<size_t>(patches[4], patches.size() - 5);
    for (size_t i = 0; i < length; ++i) {
      const uint64_t at = (uint64_t{offset} + i) % used;
      const size_t p = static_cast<size_t>(std::upper_bound(ends.begin(), ends.end(), at) - ends.begin());
      (*pieces[p])[at - (ends[p] - pieces[p]->size())] = patches[5 + i];
    }
    patches = patches.subspan(5 + length);
  }
  return files;
}

SparseImage ImageOf(const SampleFile& file) {
  SparseImage image{file.size, {}};
  for (size_t i = 0; i < file.pieces.size(); ++i) image.chunks.push_back({file.positions[i], file.pieces[i]});
  return image;
}

// A folder of this process for the names the report opens (symbolic links to the sealed inputs).
const std::string& Folder() {
  static const std::string folder = [] {
    std::string pattern = (fs::temp_directory_path() / "fuzz-verify-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) Fail("cannot make a scratch folder");
    return pattern;
  }();
  return folder;
}

std::optional<evidence::VerificationReport> Verify(const std::string& path, std::string& error) {
  return evidence::VerifyRecording(path, evidence::TimeRange{}, evidence::SourceSettings{}, error);
}

Sample MakeSample(int kind) {
  sample::SampleOptions options;
  options.channels = 2;
  options.seconds = 2;
  options.codec = 2;  // watermarked, with IMA sound
  sample::SampleSummary summary;
  std::string error;
  const std::string folder = Folder() + "/sample-" + std::to_string(kind);
  fs::create_directories(folder);
  Sample made;
  std::vector<std::string> paths;
  if (kind == 0) {
    made.extension = ".backupdb";
    paths = {folder + "/s.backupdb"};
    if (!sample::WriteBackupFile(paths[0], options, summary, error)) Fail(error);
  } else {
    made.extension = ".dat";
    if (!sample::WriteDatPair(folder, kind == 1 ? 4 : 3, options, summary, error)) Fail(error);
    paths = {summary.path, fs::path(summary.path).replace_extension(".idx").string()};
  }
  for (const std::string& path : paths) made.files.push_back(ReadSampleFile(path));
  const std::optional<evidence::VerificationReport> report = Verify(paths[0], error);
  if (!report || evidence::VerdictOf(*report) != evidence::Verdict::kHolds) Fail("the undamaged sample does not hold: " + error);
  made.channels = report->channels;
  fs::remove_all(folder);
  return made;
}

const Sample& SampleOfKind(int kind) {
  static const std::array<Sample, 3> samples = {MakeSample(0), MakeSample(1), MakeSample(2)};
  return samples[static_cast<size_t>(kind)];
}

void Link(const std::string& target, const std::string& name) {
  fs::remove(name);
  fs::create_symlink(target, name);
}

void Run(std::span<const uint8_t> input) {
  const Sample& sample = SampleOfKind(input[0] % 3);
  const std::vector<SampleFile> files = Damaged(sample, input.subspan(1));
  std::vector<std::unique_ptr<ReadOnlyFile>> sealed;
  std::vector<SparseImage> images;
  for (const SampleFile& file : files) images.push_back(ImageOf(file));
  for (const SparseImage& image : images) sealed.push_back(std::make_unique<ReadOnlyFile>(image, 0, image.size));
  const std::string path = Folder() + "/s" + sample.extension;
  Link(sealed[0]->Path(), path);
  if (sealed.size() > 1) Link(sealed[1]->Path(), Folder() + "/s.idx");
  std::string error;
  const std::optional<evidence::VerificationReport> report = Verify(path, error);
  if (!report || evidence::VerdictOf(*report) != evidence::Verdict::kHolds) {
    return;
  }
  const auto& found = report->channels;
  const bool whole = found.size() == sample.channels.size() &&
                     std::equal(found.begin(), found.end(), sample.channels.begin(), [](const auto& a, const auto& b) {
                       return a.Channel() == b.Channel() && a.Frames() == b.Frames() && a.Watermarked() == b.Watermarked();
                     });
  if (!whole) {
    Fail("the report says \"holds\" without every frame of the recording");
  }
}

}  // namespace
}  // namespace orvanto::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvanto;
  fuzz::QuietDiagnostics();
  if (size > 0) {
    fuzz::Run({data, size});
  }
  return 0;
}
