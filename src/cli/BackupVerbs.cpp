// Backup file inspection: the file header, the GOP header list, and the frames of the GOPs.

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backup/BackupFile.h"
#include "cli/BackupInput.h"
#include "cli/Verbs.h"
#include "stream/GopConversion.h"

namespace orvanto::cli {
namespace {

// Keys are the header's member names, kept in this order because Record is ordered JSON.
Record HeaderRecord(const backup::BackupFileHeader& hdr) {
  return Record{{"m_signature", hdr.m_signature}, {"m_version", hdr.m_version},   {"m_type", hdr.m_type},
                {"m_codec", hdr.m_codec},         {"m_maxChannel", hdr.m_maxChannel},
                {"m_gopCount", hdr.m_gopCount},   {"m_channel", hdr.m_channel}};
}

Record GopRecord(const stream::v4::DBGopHdr& g) {
  return Record{{"ch", g.ch},         {"event", g.event},       {"framerate", g.framerate}, {"start", g.start},
                {"end", g.end},       {"startTs", g.startTs},   {"endTs", g.endTs},         {"I", g.I},
                {"P", g.P},           {"B", g.B},               {"A", g.A},                 {"size", g.size},
                {"diskNo", g.diskNo}, {"blkGrpNo", g.blkGrpNo}, {"blkNo", g.blkNo},         {"offset", g.offset},
                {"interval", g.interval}, {"completed", g.completed}, {"hasAudio", g.hasAudio}, {"res", g.res}};
}

// gop is the index in the file's list, so frames printed from several GOPs can be told apart.
Record FrameRecord(size_t gop, const stream::FrameHeader& f) {
  return Record{{"gop", gop},           {"ch", f.ch},         {"type", f.type},         {"res", f.res},
                {"ips", f.ips},         {"event", f.event},   {"frameIdx", f.frameIdx}, {"size", f.size},
                {"offset", f.offset},   {"sec", f.timeSec},   {"usec", f.timeUsec},     {"tz", f.tz},
                {"ts", f.ts},           {"posOffset", f.posOffset}, {"codec", f.codec}};
}

// Reads one GOP image into the 2 MiB buffer and prints its frames as the playback engine sees them.
void PrintFrames(backup::BackupFile& file, std::vector<uint8_t>& buffer, size_t index, const stream::v4::DBGopHdr& g,
                 RecordPrinter& printer) {
  // The buffer is kGopBufferSize long and reused for every GOP; a nonzero return ends the verb
  // with UnreadableGop's wording.
  if (file.readGop(g.offset, buffer, g.size) != 0) {
    Fail("frames", UnreadableGop(index, g));
  }
  // Only the first g.size bytes belong to this GOP; the rest of the reused buffer may still hold
  // an earlier GOP's bytes.
  const auto gop = stream::fromVersion4Image(std::span<const uint8_t>(buffer).first(g.size));
  // The frame count is read from the image itself, so it is capped at the layout's slot count
  // before frameHdr is indexed with it.
  const int frames = std::min(gop->hdr().frameCount(), static_cast<int>(stream::gop_layout::kSlots));
  for (int i = 0; i < frames; ++i) {
    printer.Print(FrameRecord(index, gop->frameHdr(i)));
  }
}

}  // namespace

// The verbs are added to app here, and each callback does its work later, when that verb is run.
void AddBackupVerbs(CLI::App& app, GlobalOptions& options) {
  struct Args {
    std::string path;
    std::optional<int64_t> gopIndex;
  };
  // One Args is shared by the three verbs through the lambdas' copies of the pointer, so it
  // outlives this function and holds what the parse filled in.
  auto args = std::make_shared<Args>();

  auto* info = app.add_subcommand("info", "Print a backup file's header");
  info->add_option("FILE", args->path, "Backup file (*.backupdb)")->required();
  // options is captured by reference, so the GlobalOptions must outlive the parse that runs these
  // callbacks.
  info->callback([&options, args] {
    backup::BackupFile file;
    OpenBackupFile(file, args->path, "info");
    RecordPrinter(options, std::cout).Print(HeaderRecord(file.hdr()));
  });

  auto* gops = app.add_subcommand("gops", "Print a backup file's GOP headers (reads the header list only)");
  gops->add_option("FILE", args->path, "Backup file (*.backupdb)")->required();
  gops->callback([&options, args] {
    backup::BackupFile file;
    OpenBackupFile(file, args->path, "gops");
    RecordPrinter printer(options, std::cout);
    for (const auto& g : ListGops(file, args->path, "gops")) {
      printer.Print(GopRecord(g));
    }
  });

  auto* frames = app.add_subcommand("frames", "Print the frame headers of a backup file's GOPs");
  frames->add_option("FILE", args->path, "Backup file (*.backupdb)")->required();
  // CLI11 checks the value against 0..UINT32_MAX before the callback runs, so the size_t cast
  // below never sees a negative number.
  frames->add_option("--gop", args->gopIndex, "Only this GOP (0 = the first)")
      ->check(CLI::Range(int64_t{0}, int64_t{UINT32_MAX}));
  frames->callback([&options, args] {
    backup::BackupFile file;
    OpenBackupFile(file, args->path, "frames");
    const auto headers = ListGops(file, args->path, "frames");
    // With --gop 3, first is 3 and end is 4, one GOP; without it, the range runs from 0 to the end
    // of the list.
    const size_t first = args->gopIndex ? static_cast<size_t>(*args->gopIndex) : 0;
    const size_t end = args->gopIndex ? first + 1 : headers.size();
    // Checked only after the list is read, so a --gop past its end, e.g. 5 in a file of 5 GOPs,
    // fails with the count the file holds.
    if (first >= headers.size()) {
      Fail("frames", "no GOP " + std::to_string(first) + " (the file holds " + std::to_string(headers.size()) + ")");
    }
    RecordPrinter printer(options, std::cout);
    // Allocated once and shared by every GOP this verb prints.
    std::vector<uint8_t> buffer(backup::BackupFile::kGopBufferSize);
    for (size_t i = first; i < end; ++i) {
      PrintFrames(file, buffer, i, headers[i], printer);
    }
  });
}

}  // namespace orvanto::cli
