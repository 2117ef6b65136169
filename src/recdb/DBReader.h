#pragma once
// The questions asked of a loaded database: which days of a month hold recordings, which minutes of
// a day on which channels, and which block groups hold a time range. Answered from block-group
// headers and index blocks only. A reader serves one query with its own open copies of the disks.

#include <memory>
#include <utility>
#include <vector>

#include "foundation/DateTime.h"
#include "recdb/DB.h"
#include "recdb/Summaries.h"

namespace orvanto::recdb {

template <class Tr>
class BasicReader {
 public:
  using Disk = BasicDisk<Tr>;
  using BlkGrpHdr = typename Tr::BlkGrpHdr;

  explicit BasicReader(BasicDB<Tr>& db);
  ~BasicReader();
  BasicReader(const BasicReader&) = delete;
  BasicReader& operator=(const BasicReader&) = delete;

  int month(int year, int month, DBMonth& result);
  // view: show only the repeated hour at the end of daylight-saving time (a DST day's second pass).
  int day(int year, int month, int day, const DBMonthCell& monthCell, DBDay& result, bool view);
  int backupList(const foundation::DateTime& from, const foundation::DateTime& to, std::vector<BlkGrpHdr>& out, bool view);

  // The damaged indexes the queries answered from a rebuild, with the disk each is on.
  std::vector<std::pair<int, typename Disk::IdxRebuild>> idxRebuilds() const;

 private:
  struct RepeatedHour {
    bool exists = false;
    foundation::DateTime start;  // S: where the repeated local hour begins
    foundation::DateTime end;    // E: the end of daylight-saving time
  };
  struct DayWindow {
    foundation::DateTime t0, t1;  // the day's first and last instant
    RepeatedHour rh;
    bool view;
    bool dstDay;
  };
  RepeatedHour repeatedHour(int year);
  bool fillDay(const BlkGrpHdr& g, const BasicDataIdxBlk<Tr>& idx, const DayWindow& w, DBDay& result);
  int readIdx(const BlkGrpHdr& g, BasicDataIdxBlk<Tr>& idx);
  bool usableForMonth(const BlkGrpHdr& g, BasicDataIdxBlk<Tr>& idx);

  BasicDB<Tr>& db_;
  std::vector<std::unique_ptr<Disk>> disks_;
};

namespace v4 {
using DBReader = BasicReader<V4>;
}
namespace v3 {
using DBReader = BasicReader<V3>;
}

extern template class BasicReader<V4>;
extern template class BasicReader<V3>;

}  // namespace orvanto::recdb
