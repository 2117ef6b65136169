#pragma once
// Sample material of the recorder's own database: a backed-up block group (.dat/.idx pair, as the
// backup dialog saves one) and whole disk images of either database version.

#include <cstdint>
#include <string>

#include "sample/SampleOptions.h"

namespace orvanto::sample {

struct DiskImageOptions {
  int version = 4;        // database version, 3 or 4
  uint32_t groups = 4;    // block groups recorded
  int days = 1;           // the groups share this many days evenly, from the options' start
  bool wrap = false;      // the oldest group's number is greater than the newest's
  bool sparse = false;    // only the newest group holds GOPs; the others carry header and index only
};

// Writes "<folder>/0000-00000000.dat" and ".idx": the options' recording as block group 0 of disk 0.
bool WriteDatPair(const std::string& folder, int version, const SampleOptions& options, SampleSummary& summary,
                  std::string& error);

// Writes a disk image: an MBR whose partition entry 1 (at sector 2048) holds the database, the
// groups' headers, index blocks and data blocks; the file is sparse where nothing was recorded.
// Each group with GOPs records the options' channels for options.seconds (at most its share of time).
bool WriteDiskImage(const std::string& path, const DiskImageOptions& disk, const SampleOptions& options,
                    SampleSummary& summary, std::string& error);

}  // namespace orvanto::sample
