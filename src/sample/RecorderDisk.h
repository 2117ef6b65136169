#pragma once
// Sample material of the recorder's own database: a backed-up block group (.dat/.idx pair, as the
// backup dialog saves one) and whole disk images of either database version.

#include <cstdint>
#include <string>
#include <vector>

#include "sample/SampleOptions.h"

namespace orvanto::sample {

struct DiskImageOptions {
  int version = 4;        // database version, 3 or 4
  uint32_t groups = 4;    // block groups recorded
  int days = 1;           // the groups share this many days evenly, from the options' start
  bool wrap = false;      // the oldest group's number is greater than the newest's
  bool sparse = false;    // only the newest group holds GOPs; the others carry header and index only
  // The oldest groups re-initialised over an older recording three times as long: header, index and first
  // blocks new, the rest still the old GOPs; the last of them ends in a GOP half written over old bytes.
  uint32_t overwritten = 0;
  bool damageIndex = false;  // every index block left zero
};

// Where the generator of a disk image put a GOP, and what became of it.
struct PlacedGop {
  enum class State {
    kListed,    // the group's lists reach it
    kUnlisted,  // intact, but no list reaches it (the older recording under a re-initialised group)
    kTorn,      // half written when the power went: its header holds, the rest is older bytes
  };
  uint32_t group = 0;
  uint32_t block = 0;
  uint32_t offset = 0;  // in the data block
  uint32_t size = 0;
  uint8_t channel = 0;
  uint32_t start = 0;
  uint32_t end = 0;
  State state = State::kListed;
};

// Writes "<folder>/0000-00000000.dat" and ".idx": the options' recording as block group 0 of disk 0.
bool WriteDatPair(const std::string& folder, int version, const SampleOptions& options, SampleSummary& summary,
                  std::string& error);

// Writes a disk image: an MBR whose partition entry 1 (at sector 2048) holds the database, the
// groups' headers, index blocks and data blocks; the file is sparse where nothing was recorded.
// Each group with GOPs records the options' channels for options.seconds (at most its share of time).
// placed, when given, gets every GOP that can still be found on the image (overwritten ones cannot).
bool WriteDiskImage(const std::string& path, const DiskImageOptions& disk, const SampleOptions& options,
                    SampleSummary& summary, std::string& error, std::vector<PlacedGop>* placed = nullptr);

}  // namespace orvanto::sample
