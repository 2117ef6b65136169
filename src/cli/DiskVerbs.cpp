// Recorder disks and disk images: the drive scan, the database's records, the month, day and
// backup-list queries, and the backup dialog's search and copy into verified .dat/.idx pairs.

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/Verbs.h"
#include "diskbackup/BackupCopy.h"
#include "diskbackup/BackupSearch.h"
#include "foundation/DateTime.h"
#include "recdb/DB.h"
#include "recdb/DBReader.h"
#include "recdb/EitherDatabase.h"
#include "recdb/DriveTable.h"
#include "sample/SampleOptions.h"

namespace orvanto::cli {
namespace {

namespace diskbackup = orvanto::diskbackup;

[[noreturn]] void Fail(const std::string& message) {
  std::cerr << "orvanto-cli: disk: " << message << '\n';
  throw CLI::RuntimeError(1);
}

// Local "YYYY-MM-DD HH:MM:SS".
std::string LocalText(uint32_t seconds) {
  // Builds the text from the seconds with zero microseconds and Text(false); the next line keeps
  // all but the last four characters, leaving the form named above.
  const std::string text = foundation::DateTime(int32_t(seconds), 0).Text(false);
  return text.substr(0, text.size() - 4);
}

// Parses with sample::ParseLocalTime and fails with the parser's own reason when it gives one,
// else with a general message; the result carries zero microseconds.
foundation::DateTime ParseOrFail(const std::string& text) {
  int32_t seconds = 0;
  std::string why;
  if (!sample::ParseLocalTime(text, seconds, &why)) {
    Fail(why.empty() ? "a time is a local \"YYYY-MM-DD HH:MM:SS\" from 1970 to 2038-01-19, not '" + text + "'" : why);
  }
  return foundation::DateTime(seconds, 0);
}

// A query answered from rebuilt indexes says so: the disk's own are damaged.
template <class Tr>
void TellRebuilds(const recdb::BasicReader<Tr>& reader) {
  // One stderr line per rebuilt index; the callers run this right after the query and before
  // checking its result, so a rebuild is reported even when the query then fails.
  for (const auto& entry : reader.idxRebuilds()) {
    const auto& rebuild = entry.second;
    std::cerr << "orvanto-cli: disk: the index of block group " << rebuild.group << " is damaged; it was rebuilt from the "
              << "group's blocks" << (rebuild.written ? " and written back to the disk\n"
                                                       : " in memory (--repair-index writes it back)\n");
  }
}

// One record per block-group header, with start and end as local text; both the groups verb and
// backup-list print through it, so their lines have the same fields.
template <class Hdr>
Record GroupRecord(const Hdr& g) {
  return Record{{"ch", g.ch},           {"event", g.event}, {"diskNo", g.diskNo},
                {"blkGrpNo", g.blkGrpNo}, {"count", g.count}, {"start", LocalText(g.start)},
                {"end", LocalText(g.end)}, {"used", g.used}};
}

// What a verb needs of the image: a recorder database, or one holding recordings.
enum class Needs { kDatabase, kRecordings };

// A date the queries can answer for: a real day whose start the recorder's 32-bit seconds hold.
void CheckDate(int year, int month, int day) {
  // A day past the month's length fails first; for example 2023, 2, 30 gives "2023-2 has 28 days,
  // not 30".
  if (day > foundation::DateTime::DaysInMonth(year, month)) {
    Fail(std::to_string(year) + "-" + std::to_string(month) + " has " +
         std::to_string(foundation::DateTime::DaysInMonth(year, month)) + " days, not " + std::to_string(day));
  }
  // Midnight of the day is formatted and parsed, so the range check is the parser's own.
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d 00:00:00", year, month, day);
  int32_t seconds = 0;
  std::string skipped;  // a midnight the clocks skipped: the day itself exists
  // A failed parse with an empty reason means the day lies outside the recorder's range; a failure
  // that fills the reason is a skipped midnight, and the day is accepted.
  if (!sample::ParseLocalTime(text, seconds, &skipped) && skipped.empty()) {
    const std::string date(text);
    // The text is cut at its first space, so the message names only the date, such as 2040-01-01.
    Fail("the recorder's times run from 1970-01-01 to 2038-01-19, not " + date.substr(0, date.find(' ')));
  }
}

// Loads the image as the one disk of a database of its version and hands the database to run.
template <class Run>
void WithDatabase(const GlobalOptions& options, const std::string& image, Needs needs, Run run) {
  // A drive problem is checked before any database is loaded; its non-empty text follows the
  // quoted image name.
  if (const std::string problem = recdb::DriveProblem(image); !problem.empty()) {
    Fail("'" + image + "' " + problem);
  }
  // The generic lambda is instantiated for whichever database version the image holds, so run and
  // every template below are compiled for each version's traits.
  const int rc = recdb::WithEitherDatabase(image, options.tzCsv, options.zoneFile, options.repairIndex, [&](auto& db) {
    // A verb that needs recordings stops inside the callback, before run, when the image has no
    // block-group headers.
    if (needs == Needs::kRecordings && db.blkGrpHdrList().empty()) {
      Fail("'" + image + "' holds no recordings");
    }
    run(db);
  });
  // A non-zero code means no database could be loaded; LoadFailure turns the code into the
  // message's text.
  if (rc != 0) {
    Fail("'" + image + "' holds no readable recorder database: " + recdb::LoadFailure(rc) +
         " (--verbose shows the reader's lines)");
  }
}

// One record per entry of the drive table; ScanDrives may return fewer results than the table has
// drives, so "scanned" says whether drive i was reached, and only reached drives get the verdict
// fields.
void Scan(const GlobalOptions& options) {
  RecordPrinter printer(options, std::cout);
  const recdb::DriveTable table(options.disks);
  const auto drives = recdb::ScanDrives(table);
  for (size_t i = 0; i < table.size(); ++i) {
    Record r{{"drive", i}, {"path", table.path(i)}, {"scanned", i < drives.size()}};
    if (i < drives.size()) {
      const auto& v = drives[i].verdict;
      r["opened"] = drives[i].opened;
      r["types"] = std::vector<int>(v.types.begin(), v.types.end());
      r["K"] = v.k;
      r["J"] = v.j;
      // A drive counts as a recorder disk only when it was also opened.
      r["recorder"] = drives[i].opened && v.recorder;
    }
    printer.Print(r);
  }
}

template <class Tr>
void Info(recdb::BasicDB<Tr>& db, RecordPrinter& printer) {
  // The image is loaded as the database's only disk, so disk 0 is always the one to describe.
  auto& disk = db.disk(0);
  const auto& m = disk.masterIdx();
  printer.Print(Record{{"path", disk.path()},
                       {"base", disk.base()},
                       {"signature", m.signature},
                       {"version", m.version},
                       {"type", m.type},
                       {"codec", m.codec},
                       {"maxChannel", m.maxChannel},
                       {"totalBlkCount", m.totalBlkCount},
                       {"totalBlkGrpCount", m.totalBlkGrpCount},
                       {"groups", db.blkGrpHdrList().size()},
                       {"usage", db.usage(true)}});
  // Info runs with Needs::kDatabase, so an image without recordings still prints its record and
  // only adds this note.
  if (db.blkGrpHdrList().empty()) {
    std::cerr << "orvanto-cli: disk: '" << disk.path() << "' holds no recordings\n";
  }
}

template <class Tr>
void Blocks(recdb::BasicDB<Tr>& db, uint32_t g, RecordPrinter& printer) {
  auto& disk = db.disk(0);
  typename Tr::BlkGrpHdr grp;
  // The group number is checked against the master index's count before the header is read; a
  // failed read gives the same message as a number out of range.
  if (g >= disk.masterIdx().totalBlkGrpCount || disk.readBlkGrpHdr(g, grp) < 0) {
    Fail("no block group " + std::to_string(g));
  }
  // The header's count is capped at the traits' block count, so a larger count in a damaged header
  // cannot run past the group.
  for (uint32_t b = 0; b < std::min(grp.count, Tr::kBlkCount); ++b) {
    typename Tr::BlkHdr h;
    std::vector<typename Tr::GopHdr> gops;
    if (disk.readDataBlkHdr(g, b, h) < 0 || disk.readGopHdrList(g, b, gops) < 0) {
      Fail("cannot read block " + std::to_string(b) + " of group " + std::to_string(g));
    }
    // As the block readers take them: up to the first header that does not fit.
    size_t valid = 0;
    // Counting stops at the first header that does not fit: fits, fits, does not fit, fits gives
    // 2.
    while (valid < gops.size() && recdb::BasicDataBlk<Tr>::Fits(gops[valid])) {
      ++valid;
    }
    printer.Print(Record{{"blkNo", b},       {"ch", h.ch},       {"event", h.event},
                         {"start", LocalText(h.start)}, {"end", LocalText(h.end)}, {"count", h.count},
                         {"version", h.version()}, {"gops", valid}});
  }
}

template <class Tr>
void Month(recdb::BasicDB<Tr>& db, int year, int month, RecordPrinter& printer) {
  // A reader is built per query; its rebuild list is what TellRebuilds reports.
  recdb::BasicReader reader(db);
  recdb::DBMonth result;
  result.set(year, month);
  const int rc = reader.month(year, month, result);
  TellRebuilds(reader);
  if (rc < 0) {
    Fail("the month query failed");
  }
  // Every month is walked as 31 day cells; only cells marked hasData become records.
  for (int d = 1; d <= 31; ++d) {
    const auto& c = result.cell(d);
    if (c.hasData) {
      printer.Print(Record{{"day", c.day}, {"dst", c.dst}, {"ch", c.ch}, {"event", c.event},
                           {"diskNo", c.diskNo}, {"blkGrpNo", c.blkGrpNo}, {"blkNo", c.blkNo}});
    }
  }
}

template <class Tr>
void Day(recdb::BasicDB<Tr>& db, int year, int month, int day, bool view, RecordPrinter& printer) {
  recdb::BasicReader reader(db);
  auto result = std::make_unique<recdb::DBDay>();
  result->set(year, month, day);
  // The query gets a default month cell and the --view flag; its result is checked only after the
  // rebuilds are reported.
  const int rc = reader.day(year, month, day, recdb::DBMonthCell{}, *result, view);
  TellRebuilds(reader);
  if (rc < 0) {
    Fail("the day query failed");
  }
  size_t minutes = 0;
  for (int ch = 0; ch < recdb::DBDay::kChannels; ++ch) {
    for (int minute = 0; minute < 1440; ++minute) {
      // The 1440 minutes of the day are split into hour and minute: minute 125 reads the cell of
      // hour 2, minute 5.
      const auto& c = result->cell(ch, minute / 60, minute % 60);
      if (c.hasData) {
        printer.Print(Record{{"ch", c.ch}, {"hour", c.hour}, {"minute", c.minute}, {"event", c.event},
                             {"diskNo", c.diskNo}, {"blkGrpNo", c.blkGrpNo}, {"blkNo", c.blkNo}});
        ++minutes;
      }
    }
  }
  // Groups that say they recorded the day, but an index that names none of its minutes: the index is
  // damaged (a day nobody recorded is answered by no lines).
  const auto covering = db.coveringBlkGrpHdrList(year, month, day);
  // Only a day with no minute read, yet named by covering groups, is an error; with --view an
  // empty answer is accepted.
  if (minutes == 0 && !covering.empty() && !view) {
    Fail(std::to_string(covering.size()) + " block group(s) recorded " + std::to_string(year) + "-" +
         std::to_string(month) + "-" + std::to_string(day) + " (the first is group " +
         std::to_string(covering.front().blkGrpNo) +
         "), but no minute of it could be read from their index: the index may be damaged (--verbose shows "
         "the reader's lines)");
  }
}

template <class Tr>
void BackupList(recdb::BasicDB<Tr>& db, const foundation::DateTime& from, const foundation::DateTime& to, bool view, RecordPrinter& printer) {
  recdb::BasicReader reader(db);
  std::vector<typename Tr::BlkGrpHdr> groups;
  // The reader fills groups with the headers that hold the range; a negative result ends the verb.
  if (reader.backupList(from, to, groups, view) < 0) {
    Fail("the backup-list query failed");
  }
  for (const auto& g : groups) {
    printer.Print(GroupRecord(g));
  }
}

// The search and the copy report here on their worker thread while the main thread waits for them:
// rows are kept for the copy, each copied group is a record, progress is a line on standard error.
class CliEvents final : public diskbackup::BackupEvents {
 public:
  // One object serves a whole verb: the search fills rows, and the copy reads them and prints one
  // record per copied group through printer_.
  CliEvents(RecordPrinter& printer, std::string verb) : printer_(printer), verb_(std::move(verb)) {}

  // Resetting shown_ to -1 makes the new phase's first percent always print.
  void Begin(std::string phase) {
    phase_ = std::move(phase);
    shown_ = -1;
  }
  void RowListed(const diskbackup::Row& row, uint32_t) override { rows.push_back(row); }
  // A line is written only when the percent changes; the carriage return overwrites the previous
  // line in place.
  void Progress(int percent) override {
    if (percent != shown_) {
      shown_ = percent;
      std::cerr << '\r' << verb_ << ": " << phase_ << ' ' << percent << '%' << std::flush;
    }
  }
  void GroupCopied(const diskbackup::CopiedGroup& g) override {
    // Times are rounded to milliseconds: 1.23456 s becomes 1.235.
    const auto rounded = [](double seconds) { return std::round(seconds * 1000) / 1000; };
    // MiBps is bytes over 1048576 over the copy's seconds, rounded: 104857600 bytes in 4 s gives
    // 25.
    Record r{{"diskNo", g.diskNo},
             {"blkGrpNo", g.blkGrpNo},
             {"dat", g.dat},
             {"idx", g.idx},
             {"bytes", g.datBytes},
             {"sha256", g.datSha256},
             {"idxBytes", g.idxBytes},
             {"idxSha256", g.idxSha256},
             {"seconds", rounded(g.seconds)},
             {"verifySeconds", rounded(g.verifySeconds)},
             {"hashSeconds", rounded(g.hashSeconds)},
             {"MiBps", std::round(double(g.datBytes) / 1048576 / g.seconds)}};
    if (!g.idxOriginal.empty()) {
      r["idxOriginal"] = g.idxOriginal;  // the disk's own index block, beside an .idx rebuilt from the blocks
    }
    printer_.Print(r);
  }
  void Finished(const diskbackup::Outcome& o) override {
    // The progress line is ended with a newline only if one was written.
    if (shown_ >= 0) {
      std::cerr << '\n';
    }
    // The outcome is stored for the main thread, which reads it after the worker has been joined.
    outcome = o;
  }

  // Rows as the search listed them, in listing order; Backup hands them to the copy.
  std::vector<diskbackup::Row> rows;
  // Outcome of the last finished run, search or copy.
  diskbackup::Outcome outcome;

 private:
  RecordPrinter& printer_;
  std::string verb_;
  std::string phase_;
  // Last percent printed in this phase; -1 until one is printed.
  int shown_ = -1;
};

// The calling thread blocks in Join until the worker ends, so its callbacks have all run when this
// returns.
void StartAndJoin(foundation::WorkerThread& thread) {
  if (thread.Start() < 0) {
    Fail("cannot start a worker thread");
  }
  thread.Join();
}

// The dialog's message as the last record; a failure also on standard error, and a non-zero exit.
void FinishWith(const diskbackup::Outcome& outcome, RecordPrinter& printer) {
  // The message record is printed before a failure is thrown, so output always ends with it.
  Record r{{"message", outcome.text}};
  if (!outcome.reason.empty()) {
    r["reason"] = outcome.reason;
  }
  printer.Print(r);
  if (!outcome.ok) {
    Fail(outcome.text + (outcome.reason.empty() ? "" : " (" + outcome.reason + ")"));
  }
}

void MakeFolder(const std::string& folder) {
  std::error_code error;
  // create_directories reports through error instead of throwing; an already existing folder is
  // not an error.
  std::filesystem::create_directories(folder, error);
  if (error) {
    Fail("cannot create the folder '" + folder + "': " + error.message());
  }
}

// The copy the backup dialog runs, of rows into folder.
void Copy(diskbackup::Database db, std::vector<diskbackup::Row> rows, const std::string& folder, CliEvents& events,
          RecordPrinter& printer) {
  // The folder is created before the copy is prepared, so the copy writes into an existing folder.
  MakeFolder(folder);
  diskbackup::BackupCopy copy(db, events);
  copy.Prepare(std::move(rows), folder);
  // The phase is set before the worker starts, so its first progress line is already headed
  // "copying".
  events.Begin("copying");
  StartAndJoin(copy);
  FinishWith(events.outcome, printer);
}

// Searches the range (the disk's whole recorded range with all) and copies every group found.
template <class Tr>
void Backup(recdb::BasicDB<Tr>& db, foundation::DateTime from, foundation::DateTime to, bool view, bool all, const std::string& folder,
            RecordPrinter& printer) {
  // With --all the disk's recorded start and end replace from and to; FROM and TO were still
  // parsed and must be valid.
  if (all) {
    uint32_t first = 0, last = 0;
    db.disk(0).readStartEnd(first, last);
    from = foundation::DateTime(int32_t(first), 0);
    to = foundation::DateTime(int32_t(last), 0);
  }
  CliEvents events(printer, "disk backup");
  diskbackup::BackupSearch search(&db, events);
  search.Prepare(from, to, view);
  events.Begin("listing");
  StartAndJoin(search);
  // A failed search throws in FinishWith and nothing is copied; a successful one prints no message
  // of its own.
  if (!events.outcome.ok) {
    FinishWith(events.outcome, printer);
  }
  // Copy takes its rows by value, so events.rows is copied into it, and the same events object
  // carries on into the copy phase.
  Copy(&db, events.rows, folder, events, printer);
}

// Copies group g of the disk, used or not.
template <class Tr>
void CopyGroup(recdb::BasicDB<Tr>& db, uint32_t g, const std::string& folder, RecordPrinter& printer) {
  typename Tr::BlkGrpHdr hdr;
  // Same checks as Blocks; the group is copied whether or not the header marks it used.
  if (g >= db.disk(0).masterIdx().totalBlkGrpCount || db.disk(0).readBlkGrpHdr(g, hdr) < 0) {
    Fail("no block group " + std::to_string(g));
  }
  CliEvents events(printer, "disk copy");
  // A single row for disk 0 and group g, bounded by the header's own start and end.
  Copy(&db, {diskbackup::Row{0, g, hdr.start, hdr.end}}, folder, events, printer);
}

}  // namespace

// Every disk verb writes into one shared Args; require_subcommand(1) lets only one of them run, so
// their shared fields do not clash.
void AddDiskVerbs(CLI::App& app, GlobalOptions& options) {
  struct Args {
    std::string image;
    int year = 0, month = 0, day = 0;
    uint32_t group = 0;
    bool view = false;
    bool all = false;
    std::string from, to, outDir;
  };
  // The callbacks hold the shared_ptr, so the arguments outlive this function.
  auto args = std::make_shared<Args>();
  auto* disk = app.add_subcommand("disk", "Recorder disks and disk images (read only)");
  disk->require_subcommand(1);

  disk->add_subcommand("scan", "The drive table (--disk images first) and which drives are recorder disks")
      ->callback([&options] { Scan(options); });

  // Helper used only while the verbs are built; it adds the required IMAGE argument to a verb.
  auto image = [&](CLI::App* verb) { verb->add_option("IMAGE", args->image, "Disk image or device")->required(); };
  // Each callback makes its own printer from the global options, writing to standard output.
  auto printer = [&options] { return RecordPrinter(options, std::cout); };

  auto* info = disk->add_subcommand("info", "Base offset and master index");
  image(info);
  info->callback([&options, args, printer] {
    WithDatabase(options, args->image, Needs::kDatabase, [&](auto& db) {
      auto p = printer();
      Info(db, p);
    });
  });

  auto* groups = disk->add_subcommand("groups", "Used block-group headers, oldest end first");
  image(groups);
  groups->callback([&options, args, printer] {
    WithDatabase(options, args->image, Needs::kRecordings, [&](auto& db) {
      auto p = printer();
      for (const auto& g : db.blkGrpHdrList()) {
        p.Print(GroupRecord(g));
      }
    });
  });

  auto* blocks = disk->add_subcommand("blocks", "Data block headers of group G and their GOP counts");
  image(blocks);
  blocks->add_option("G", args->group, "Block group number")->required();
  blocks->callback([&options, args, printer] {
    WithDatabase(options, args->image, Needs::kRecordings, [&](auto& db) {
      auto p = printer();
      Blocks(db, args->group, p);
    });
  });

  auto* month = disk->add_subcommand("month", "Days of a month with recordings");
  image(month);
  month->add_option("Y", args->year)->required();
  month->add_option("M", args->month)->required()->check(CLI::Range(1, 12));
  month->callback([&options, args, printer] {
    // The date is checked before the image is opened, so a bad month fails without reading the
    // disk; a month is checked through its first day.
    CheckDate(args->year, args->month, 1);
    WithDatabase(options, args->image, Needs::kRecordings, [&](auto& db) {
      auto p = printer();
      Month(db, args->year, args->month, p);
    });
  });

  auto* day = disk->add_subcommand("day", "Minutes of a day with recordings, per channel");
  image(day);
  day->add_option("Y", args->year)->required();
  day->add_option("M", args->month)->required()->check(CLI::Range(1, 12));
  day->add_option("D", args->day)->required()->check(CLI::Range(1, 31));
  day->add_flag("--view", args->view, "Only the repeated hour at the end of daylight-saving time");
  day->callback([&options, args, printer] {
    CheckDate(args->year, args->month, args->day);
    WithDatabase(options, args->image, Needs::kRecordings, [&](auto& db) {
      auto p = printer();
      Day(db, args->year, args->month, args->day, args->view, p);
    });
  });

  auto* list = disk->add_subcommand("backup-list", "Block groups holding a time range");
  image(list);
  list->add_option("FROM", args->from, "Local \"YYYY-MM-DD HH:MM:SS\"")->required();
  list->add_option("TO", args->to, "Local \"YYYY-MM-DD HH:MM:SS\"")->required();
  list->add_flag("--view", args->view, "The range lies in the repeated hour");
  list->callback([&options, args, printer] {
    // Both times are parsed before the image is opened; a bad one ends the verb first.
    const foundation::DateTime from = ParseOrFail(args->from), to = ParseOrFail(args->to);
    WithDatabase(options, args->image, Needs::kRecordings, [&](auto& db) {
      auto p = printer();
      BackupList(db, from, to, args->view, p);
    });
  });

  auto* copy = disk->add_subcommand("copy", "Copy block group G into OUTDIR as a verified .dat/.idx pair");
  image(copy);
  copy->add_option("G", args->group, "Block group number")->required();
  copy->add_option("OUTDIR", args->outDir, "Folder for the pair (created if missing)")->required();
  copy->callback([&options, args, printer] {
    WithDatabase(options, args->image, Needs::kRecordings, [&](auto& db) {
      auto p = printer();
      CopyGroup(db, args->group, args->outDir, p);
    });
  });

  auto* backup = disk->add_subcommand(
      "backup", "Copy the block groups holding a time range into OUTDIR, as the backup dialog does");
  image(backup);
  backup->add_option("FROM", args->from, "Local \"YYYY-MM-DD HH:MM:SS\"")->required();
  backup->add_option("TO", args->to, "Local \"YYYY-MM-DD HH:MM:SS\"")->required();
  backup->add_option("OUTDIR", args->outDir, "Folder for the pairs (created if missing)")->required();
  backup->add_flag("--view", args->view, "The range lies in the repeated hour (\"Daylight\")");
  backup->add_flag("--all", args->all, "The disk's whole recorded range (\"Search All\"), whatever FROM and TO say");
  backup->callback([&options, args, printer] {
    // FROM and TO are parsed even with --all, where Backup replaces them.
    const foundation::DateTime from = ParseOrFail(args->from), to = ParseOrFail(args->to);
    WithDatabase(options, args->image, Needs::kRecordings, [&](auto& db) {
      auto p = printer();
      Backup(db, from, to, args->view, args->all, args->outDir, p);
    });
  });

  // The carve verb is added as one more subcommand of disk.
  AddCarveVerb(*disk, options);
}

}  // namespace orvanto::cli
