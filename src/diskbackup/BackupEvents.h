#pragma once
// What the search and the copy report while they run. They call these on their worker thread and
// never touch a widget: an owner with a user interface forwards each event to its UI thread
// (PostedEvents), a command-line owner may print at once.

#include <cstdint>
#include <string>

namespace orvanto::diskbackup {

// A row stands for a whole block group: 128 MiB, shown as 128 in the size text.
inline constexpr uint64_t kBytesPerRow = 134217728;
inline constexpr uint32_t kMegabytesPerRow = 128;

// One block group of a search result, one row of the list.
struct Row {
  uint32_t diskNo = 0;
  uint32_t blkGrpNo = 0;
  uint32_t start = 0;  // UTC seconds of the group's first GOP
  uint32_t end = 0;    // and of its last
};

// A block group copied into its .dat/.idx pair, read back, compared and renamed into place.
struct CopiedGroup {
  uint32_t diskNo = 0;
  uint32_t blkGrpNo = 0;
  std::string dat, idx;  // the final paths
  uint64_t datBytes = 0, idxBytes = 0;
  std::string datSha256, idxSha256;  // lower-case hex, as in SHA256SUMS
  double seconds = 0;        // the whole group: read, hash, write, flush, verify, rename
  double verifySeconds = 0;  // of which reading back, hashing and comparing
  double hashSeconds = 0;    // hashing what was read from the disk (on a second core, beside the writes)
  std::string idxOriginal;   // the disk's own index block, kept beside an .idx rebuilt from the blocks
  std::string note;          // what the person must know of this copy (a rebuilt index); empty: nothing
};

// How a run ended: the text to show exactly as shown, and for a failure what failed in plain words.
struct Outcome {
  std::string text;    // "Done.", "No Data!", "Backup done.", "Backup failed.", ...
  std::string reason;  // what failed in plain words; after a success, what the person must know (notes)
  bool ok = false;     // "Done." and "Backup done."
};

class BackupEvents {
 public:
  virtual ~BackupEvents() = default;
  // Search: a row listed (checked); sizeMegabytes is the size text for the rows listed so far.
  virtual void RowListed(const Row& row, uint32_t sizeMegabytes) = 0;
  // Search: listing progress; copy: bytes of data written of all to write. 0 to 100.
  virtual void Progress(int percent) = 0;
  // Copy: one block group done; its pair is complete and in place.
  virtual void GroupCopied(const CopiedGroup& group) = 0;
  // The last event of a run (a search without a database ends without one).
  virtual void Finished(const Outcome& outcome) = 0;
};

}  // namespace orvanto::diskbackup
