// orvanto-cli: the viewer's engine without a window.

#include <csignal>
#include <iostream>

#include "cli/Verbs.h"
#include "foundation/Diagnostics.h"
#include "foundation/LocalZone.h"

int main(int argc, char** argv) {
  CLI::App app{"Orvanto: recordings of multi-channel digital video recorders, without a window"};
  app.require_subcommand(1);
  // The global options may come before or after the verb ("disk info IMG --json"): options a verb does not
  // know fall through to the top; the verbs made below inherit this.
  app.fallthrough();
  orvanto::cli::GlobalOptions options;
  CLI::Option* tzCsv = app.add_option("--tz-csv", options.tzCsv,
                                      "Time-zone rules (CSV); its row for the zone decides local times")
                           ->capture_default_str();
  app.add_option("--zone-file", options.zoneFile, "File naming the current zone")->capture_default_str();
  app.add_option("--disk", options.disks, "Disk image or device, first in the drive table (repeatable)");
  app.add_flag("--json", options.json, "Records as one JSON object per line");
  app.add_flag("--repair-index", options.repairIndex,
               "Write damaged index blocks, rebuilt from their groups, back to the disk (opens it read-write)");
  app.add_flag("--verbose", options.verbose, "Also print the engine's diagnostic lines on standard error");

  orvanto::cli::AddVersionVerb(app, options);
  orvanto::cli::AddMkdemoVerb(app, options);
  orvanto::cli::AddTimeVerb(app, options);
  orvanto::cli::AddBackupVerbs(app, options);
  orvanto::cli::AddDiskVerbs(app, options);
  orvanto::cli::AddDecodeVerbs(app, options);
  orvanto::cli::AddPlayVerb(app, options);
  orvanto::cli::AddEvidenceVerbs(app, options);
  orvanto::cli::AddExportVerbs(app, options);

  // A file-size limit makes a write fail, which is reported, instead of ending the process.
  std::signal(SIGXFSZ, SIG_IGN);
  // Records go to standard output; the engine's diagnostic lines go to standard error with --verbose and
  // nowhere without it. A verb's own errors always print. The flag is read when a line comes, after
  // parsing, so that it may stand before or after the verb.
  orvanto::foundation::diag::SetSink([&options](std::string_view text) {
    if (options.verbose) {
      std::cerr << text << std::flush;
    }
  });
  // Local times are in the system's zone (or the rules given), set before any verb runs; a zone that
  // cannot be told is said once.
  app.parse_complete_callback([&options, tzCsv] {
    orvanto::foundation::LocalZonePaths paths;
    paths.zoneFile = options.zoneFile;
    paths.rulesCsv = tzCsv->count() > 0 ? options.tzCsv : std::string();
    const orvanto::foundation::LocalZone zone = orvanto::foundation::FindLocalZone(paths);
    orvanto::foundation::UseLocalZone(zone);
    options.localZone = zone.Description();
    if (!zone.known) {
      std::cerr << "orvanto-cli: local times are in " << zone.Description() << '\n';
    }
  });
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  }
  return 0;
}
