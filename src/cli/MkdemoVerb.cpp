// mkdemo: writes sample material as a recorder would export it, for trying the viewer and for tests.

#include <chrono>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "cli/Verbs.h"
#include "foundation/DateTime.h"
#include "recdb/BackupPair.h"
#include "sample/RecorderDisk.h"
#include "sample/SampleRecording.h"

namespace orvanto::cli {
namespace {

// Everything the verb's options fill in. dat and disk stay empty unless their options are given;
// when set, they replace the backup file named by outName with the other kind of output.
struct MkdemoArgs {
  std::string outDir;
  std::string outName = "sample.backupdb";
  std::optional<std::string> start;
  sample::SampleOptions sample;
  std::string dat;   // "v3" or "v4": a .dat/.idx pair instead of a backup file
  std::string disk;  // "v3" or "v4": a disk image instead of a backup file
  // Disk-image settings from --groups, --days, --wrap, --sparse, --overwritten and --damage-index;
  // its version comes from disk in WriteRecorderMaterial, not from an option.
  sample::DiskImageOptions image;
};

// For example, OUTDIR /tmp/s with --disk v4 gives /tmp/s/disk-v4.img.
std::string DiskImagePath(const MkdemoArgs& args) {
  return (std::filesystem::path(args.outDir) / ("disk-" + args.disk + ".img")).string();
}

// The files the verb writes.
std::vector<std::string> OutputPaths(const MkdemoArgs& args) {
  // disk is tested before dat, the same order WriteRecorderMaterial uses; the options also exclude
  // each other on the command line.
  if (!args.disk.empty()) {
    return {DiskImagePath(args)};
  }
  if (!args.dat.empty()) {
    // The pair's names for block group 0, block 0 are checked before anything is written.
    return {recdb::BackupPairPath(args.outDir, 0, 0, "dat"), recdb::BackupPairPath(args.outDir, 0, 0, "idx")};
  }
  return {(std::filesystem::path(args.outDir) / args.outName).string()};
}

// Samples are only ever new files: whatever has a sample's name already (a recording, another sample) stays.
void RefuseExistingOutputs(const MkdemoArgs& args) {
  // A slash, "." or ".." would make the name a folder or point outside OUTDIR. This is checked
  // even when --dat or --disk means outName is not written.
  if (args.outName.empty() || args.outName.find('/') != std::string::npos || args.outName == "." ||
      args.outName == "..") {
    Fail("mkdemo", "--out-name wants a file name without a folder, not '" + args.outName + "'", 2);
  }
  for (const std::string& path : OutputPaths(args)) {
    struct stat status {};
    // lstat rather than stat, so a dangling symbolic link with the output's name also counts as
    // existing.
    if (::lstat(path.c_str(), &status) == 0) {
      Fail("mkdemo", "'" + path + "' exists already: mkdemo writes new files only (remove it, or choose another "
                     "folder or --out-name)");
    }
  }
}

// The recorder-database material: a .dat/.idx pair or a disk image in OUTDIR.
bool WriteRecorderMaterial(MkdemoArgs& args, sample::SampleSummary& summary, std::string& reason) {
  if (!args.disk.empty()) {
    // Any value other than "v3" maps to version 4; the option check admits only v3 and v4.
    args.image.version = args.disk == "v3" ? 3 : 4;
    return sample::WriteDiskImage(DiskImagePath(args), args.image, args.sample, summary, reason);
  }
  return sample::WriteDatPair(args.outDir, args.dat == "v3" ? 3 : 4, args.sample, summary, reason);
}

void Run(MkdemoArgs& args, const GlobalOptions& options) {
  std::string why;
  // The sample's default start is replaced only when --start was given; when the parser leaves why
  // empty, the generic form of the time is shown instead.
  if (args.start && !sample::ParseLocalTime(*args.start, args.sample.start, &why)) {
    Fail("mkdemo", why.empty() ? "--start wants a local time \"YYYY-MM-DD HH:MM:SS\" from 1970 to 2038-01-19 (a "
                                 "recorder stores times as 32-bit seconds), not '" + *args.start + "'"
                               : "--start: " + why);
  }
  // Checked before create_directories, so a refused run makes no folder.
  RefuseExistingOutputs(args);
  std::error_code error;
  std::filesystem::create_directories(args.outDir, error);
  if (error) {
    Fail("mkdemo", "cannot create the folder '" + args.outDir + "': " + error.message());
  }
  // Used only for the backup file; the pair and the image build their own paths.
  const std::string path = (std::filesystem::path(args.outDir) / args.outName).string();
  // Times only the writing, not the checks above; the result is printed rounded to milliseconds,
  // so 1.23456 s becomes 1.235.
  const auto began = std::chrono::steady_clock::now();
  sample::SampleSummary summary;
  std::string reason;
  const bool written = args.dat.empty() && args.disk.empty() ? sample::WriteBackupFile(path, args.sample, summary, reason)
                                                             : WriteRecorderMaterial(args, summary, reason);
  if (!written) {
    Fail("mkdemo", reason);
  }
  const auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  // The printed path comes from the writer's summary, not from the path computed above.
  RecordPrinter(options, std::cout)
      .Print(Record{{"path", summary.path},
                    {"channels", summary.channels},
                    {"gops", summary.gops},
                    {"frames", summary.frames},
                    {"bytes", summary.bytes},
                    {"start", foundation::DateTime(args.sample.start, 0).Text(false)},
                    {"seconds", std::round(elapsed * 1000) / 1000}});
}

}  // namespace

// Registers the verb. args lives in a shared_ptr captured by the callback, so the option bindings
// and the flag lambda that point into it stay valid after this function returns. options is
// captured by reference and must outlive the app.
void AddMkdemoVerb(CLI::App& app, GlobalOptions& options) {
  auto args = std::make_shared<MkdemoArgs>();
  auto* verb = app.add_subcommand("mkdemo", "Write a sample recording (backup file) into OUTDIR");
  // s aliases args->sample, which every sample option below writes into.
  sample::SampleOptions& s = args->sample;
  verb->add_option("OUTDIR", args->outDir, "Folder for the sample material (created if missing)")->required();
  verb->add_option("--out-name", args->outName, "Name of the backup file")->capture_default_str();
  verb->add_option("--channels", s.channels, "Number of channels")->check(CLI::Range(1, 16))->capture_default_str();
  verb->add_option("--seconds", s.seconds, "Recorded seconds per channel")->check(CLI::Range(1, 1 << 24))
      ->capture_default_str();
  // The help text shows the default start cut to 19 characters, the length of the "YYYY-MM-DD
  // HH:MM:SS" form.
  verb->add_option("--start", args->start, "Local time of the first frame, \"YYYY-MM-DD HH:MM:SS\" (default " +
                                               foundation::DateTime(s.start, 0).Text(false).substr(0, 19) + " local)");
  verb->add_option("--codec", s.codec, "Stream family: 5 (G.726 sound) or 0 / 2 (watermark, IMA sound)")
      ->check(CLI::IsMember({5, 2, 0}))->capture_default_str();
  verb->add_option("--res", s.res, "Resolution code (0, 1, 2, 10, 11, 12)")->check(CLI::IsMember({0, 1, 2, 10, 11, 12}))
      ->capture_default_str();
  verb->add_option("--ips", s.ips, "Rate code of the frames")->check(CLI::Range(0, 255))->capture_default_str();
  // A callback flag, because it sets audio to false rather than to true.
  verb->add_flag_callback("--no-audio", [&s] { s.audio = false; }, "No sound");
  verb->add_flag("--events", s.events, "Motion, alarm, panic and video-loss bits in a repeating pattern");
  verb->add_option("--gap", s.gapSeconds, "A hole of this many seconds in the middle")->check(CLI::Range(0, 1 << 24));
  verb->add_option("--forge", s.forgeEvery, "Codec 0/2: every Nth frame fails its watermark")->check(CLI::Range(0, 1 << 30));
  verb->add_option("--from-h264", s.fromH264, "Annex-B H.264 file to show on every channel (codec 2)")
      ->check(CLI::ExistingFile);
  verb->add_option("--seed", s.seed, "Seed of the channels' stagger and event pattern")->capture_default_str();
  verb->add_option("--dat", args->dat, "Write one block group as a .dat/.idx pair of database version v3 or v4")
      ->check(CLI::IsMember({"v3", "v4"}));
  verb->add_option("--disk", args->disk, "Write a recorder disk image (disk-v3.img / disk-v4.img) of version v3 or v4")
      ->check(CLI::IsMember({"v3", "v4"}))->excludes("--dat");
  // The disk-image options are accepted without --disk as well, and then have no effect, since
  // only the disk branch reads args.image.
  verb->add_option("--groups", args->image.groups, "Disk image: block groups recorded")->check(CLI::Range(1, 100000))
      ->capture_default_str();
  verb->add_option("--days", args->image.days, "Disk image: days the groups share")->check(CLI::Range(1, 3650))
      ->capture_default_str();
  verb->add_flag("--wrap", args->image.wrap, "Disk image: the oldest group's number is above the newest's");
  verb->add_flag("--sparse", args->image.sparse, "Disk image: only the newest group holds GOPs, the rest headers and indexes");
  verb->add_option("--overwritten", args->image.overwritten,
                   "Disk image: the N oldest groups re-initialised over an older recording that stays behind their new "
                   "first blocks, the last ending in a half-written GOP")
      ->check(CLI::Range(1, 100000));
  verb->add_flag("--damage-index", args->image.damageIndex, "Disk image: every index block left zero");
  // Range and membership checks run during parsing, so Run only sees values such as channels 1 to
  // 16 that passed them.
  verb->callback([args, &options] { Run(*args, options); });
}

}  // namespace orvanto::cli
