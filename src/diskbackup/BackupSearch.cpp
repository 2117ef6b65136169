/*
 * Runs the search on the worker thread. Run asks the loaded database for the block groups in the
 * prepared range, converts each to a Row, and then emits one RowListed and one Progress per row
 * before Finished. The listing is gathered in full before the first event, so a stop only shortens
 * the events.
 */
#include "diskbackup/BackupSearch.h"

#include <optional>
#include <vector>

#include "diskbackup/Messages.h"
#include "recdb/DBReader.h"

namespace orvanto::diskbackup {
namespace {

template <class Tr>
std::vector<Row> GroupsOfRange(recdb::BasicDB<Tr>& db, const foundation::DateTime& from, const foundation::DateTime& to, bool daylight) {
  recdb::BasicReader<Tr> reader(db);
  std::vector<typename Tr::BlkGrpHdr> groups;
  reader.backupList(from, to, groups, daylight);
  std::vector<Row> rows;
  for (const auto& g : groups) {
    rows.push_back(Row{g.diskNo, g.blkGrpNo, g.start, g.end});
  }
  return rows;
}

}  // namespace

// For n = 5, rows 0, 2 and 4 give 0, 50 and 100. For n = 0 or 1 it gives 100, avoiding a division
// by zero.
int ListingProgress(size_t i, size_t n) { return n <= 1 ? 100 : int(i * 100 / (n - 1)); }

BackupSearch::~BackupSearch() {
  // Joining here keeps the members Run reads alive until the thread has ended.
  Stop();
  Join();
}

void BackupSearch::Prepare(const foundation::DateTime& from, const foundation::DateTime& to, bool daylight) {
  from_ = from;
  to_ = to;
  daylight_ = daylight;
}

void BackupSearch::Run() {
  const std::optional<std::vector<Row>> rows = std::visit(
      [this](auto* db) -> std::optional<std::vector<Row>> {
        if (!db) {
          return std::nullopt;
        }
        return GroupsOfRange(*db, from_, to_, daylight_);
      },
      database_);
  if (!rows) {
    return;  // no database: nothing to say
  }
  const size_t n = rows->size();
  // The stop is checked before each row, so rows already sent stay listed.
  for (size_t i = 0; i < n && !IsStopRequested(); ++i) {
    // The size text grows by 128 per row: 128, 256, 384, ...
    events_.RowListed((*rows)[i], uint32_t(i + 1) * kMegabytesPerRow);
    events_.Progress(ListingProgress(i, n));
  }
  // The choice rests on the number of groups found, not on how many were listed before a stop.
  events_.Finished(n > 0 ? Outcome{std::string(text::kDone), {}, true}
                         : Outcome{std::string(text::kNoData), "no block group holds the range", false});
}

}  // namespace orvanto::diskbackup
