#pragma once
// Each verb family registers its subcommands on the application; the action runs after parsing.
// A verb that fails prints its error on standard error and throws CLI::RuntimeError(exit code).

#include <CLI/CLI.hpp>

#include "cli/CliContext.h"

namespace orvanto::cli {

void AddVersionVerb(CLI::App& app, GlobalOptions& options);
void AddMkdemoVerb(CLI::App& app, GlobalOptions& options);
void AddTimeVerb(CLI::App& app, GlobalOptions& options);
void AddBackupVerbs(CLI::App& app, GlobalOptions& options);
void AddDiskVerbs(CLI::App& app, GlobalOptions& options);
// `disk carve`, under the disk verbs.
void AddCarveVerb(CLI::App& disk, GlobalOptions& options);
void AddDecodeVerbs(CLI::App& app, GlobalOptions& options);
void AddPlayVerb(CLI::App& app, GlobalOptions& options);
void AddEvidenceVerbs(CLI::App& app, GlobalOptions& options);
void AddExportVerbs(CLI::App& app, GlobalOptions& options);

}  // namespace orvanto::cli
