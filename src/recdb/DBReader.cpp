/*
 * Answers month, day and range queries from block-group headers and index blocks. A reader copies
 * the database's disks and opens its copies, reads each group's index through the copy of the disk
 * the group names, and fills summary cells so that the first group or entry to reach a cell keeps
 * it. The repeated hour at the end of daylight-saving time splits a DST day into two passes,
 * chosen by view.
 */
#include "recdb/DBReader.h"

#include <algorithm>

#include "foundation/Diagnostics.h"

namespace orvanto::recdb {
namespace {

// Times in headers and index entries are in seconds; each is turned into a DateTime through this
// one helper.
foundation::DateTime At(uint32_t seconds) { return foundation::DateTime(int32_t(seconds), 0); }

// Tells a group or index that begins and ends on one day, which month() answers from the header
// alone without walking the entries.
bool SameLocalDay(uint32_t a, uint32_t b) { return At(a).SameDay(At(b), false); }

}  // namespace

template <class Tr>
BasicReader<Tr>::BasicReader(BasicDB<Tr>& db) : db_(db) {
  // By BasicDisk's copy constructor each copy starts closed, with the same number, path and repair
  // switch. The reader opens only its own copies, so any rebuilds are noted on them.
  for (size_t i = 0; i < db.diskCount(); ++i) {
    disks_.push_back(std::make_unique<Disk>(db.disk(i)));
  }
  for (auto& disk : disks_) {
    disk->open();
  }
}

template <class Tr>
BasicReader<Tr>::~BasicReader() {
  for (auto& disk : disks_) {
    disk->close();
  }
}

template <class Tr>
std::vector<std::pair<int, typename BasicReader<Tr>::Disk::IdxRebuild>> BasicReader<Tr>::idxRebuilds() const {
  std::vector<std::pair<int, typename Disk::IdxRebuild>> all;
  for (const auto& disk : disks_) {
    // Pairs each rebuild with the number of its disk, in disk order and then in rebuild order.
    for (const auto& rebuild : disk->idxRebuilds()) all.emplace_back(disk->no, rebuild);
  }
  return all;
}

template <class Tr>
typename BasicReader<Tr>::RepeatedHour BasicReader<Tr>::repeatedHour(int year) {
  RepeatedHour r;
  // The bool from the end lookup decides exists; start is looked up only when an end was found.
  r.exists = db_.timeZoneDB().getDstLocalEndTime(year, r.end);
  if (r.exists) {
    db_.timeZoneDB().getDstRepeatStartTime(year, r.start);
  }
  return r;
}

template <class Tr>
int BasicReader<Tr>::readIdx(const BlkGrpHdr& g, BasicDataIdxBlk<Tr>& idx) {
  // A diskNo beyond the reader's disks gives -1. usableForMonth runs only after this succeeds for
  // the same g, so its disks_[g.diskNo] stays within range.
  return g.diskNo < disks_.size() ? disks_[g.diskNo]->readDataIdxBlk(g.blkGrpNo, idx) : -1;
}

// An index whose entries name a channel above 16 is bad data: it is replaced by one rebuilt from the
// group's blocks (in memory; written back only with repairs on), and the month is answered from that.
template <class Tr>
bool BasicReader<Tr>::usableForMonth(const BlkGrpHdr& g, BasicDataIdxBlk<Tr>& idx) {
  const uint32_t count = idx.count();
  for (uint32_t i = 0; i < count; ++i) {
    const DBDataIdxBlkData e = idx.entry(i);
    if (e.ch > 16) {
      foundation::diag::Write("DBReader::month invalid data\n");
      foundation::diag::Write("DBReader::month diskNo:%d blkGrpNo:%d dataNo:%d\n", int(g.diskNo), int(g.blkGrpNo), int(i));
      e.print();
      // The rebuild overwrites idx in place, and the scan stops at the first bad entry without
      // checking the rest.
      if (disks_[g.diskNo]->rebuildIdx(g.blkGrpNo, idx) < 0) {
        foundation::diag::Write("DBReader::month failed to rebuildIdx diskNo:%d blkGrpNo:%d\n", int(g.diskNo), int(g.blkGrpNo));
        return false;
      }
      return true;  // the rebuild indexes channels 0 to 15 only
    }
  }
  return true;
}

template <class Tr>
int BasicReader<Tr>::month(int year, int month, DBMonth& result) {
  foundation::diag::Write("DBReader::month START ----------------------------\n");
  if (disks_.empty()) {
    foundation::diag::Write("DBReader::month no disk\n");
    return 0;
  }
  foundation::DateTime m0(year, month, 1, 0, 0, 0, 0, false);
  foundation::DateTime r;
  // If the recording started later in the queried month, m0 moves to that day's midnight. For
  // example, with a start on the 14th, m0 becomes the 14th at 00:00 and no earlier day is marked.
  if (db_.recordDurationStartTime(r) && m0 < r && m0.Month() == r.Month()) {
    m0 = foundation::DateTime(r.Year(), r.Month(), r.Day(), 0, 0, 0, 0, false);
  }
  const RepeatedHour rh = repeatedHour(year);
  // Marks day d once: the first group in list order that reaches a day decides its cell.
  auto fill = [&](uint32_t time, uint16_t ch, uint16_t event, const BlkGrpHdr& g) {
    DBMonthCell& cell = result.cell(At(time).Day());
    if (cell.hasData) {
      return;
    }
    cell.dst = rh.exists && rh.start.SameDay(At(time), true) ? 1 : 0;
    cell.hasData = 1;
    cell.day = At(time).Day();
    cell.ch = ch;
    cell.event = event;
    cell.diskNo = int32_t(g.diskNo);
    cell.blkGrpNo = int32_t(g.blkGrpNo);
    // The month cell names the group only; day() finds the blocks.
    cell.blkNo = 0;
  };
  // One index buffer serves every group; each readIdx overwrites it.
  const auto idx = std::make_unique<BasicDataIdxBlk<Tr>>();
  for (const BlkGrpHdr& g : db_.coveringBlkGrpHdrList(year, month, -1)) {
    if (SameLocalDay(g.start, g.end)) {
      if (!(At(g.start) < m0)) {
        fill(g.start, g.ch, g.event, g);
      }
      continue;
    }
    // One unreadable index ends the whole query with -1, leaving the cells filled so far.
    if (readIdx(g, *idx) < 0) {
      foundation::diag::Write("DBReader::month failed to readDataIdxBlk diskNo:%d blkGrpNo:%d\n", int(g.diskNo), int(g.blkGrpNo));
      return -1;
    }
    // Channels are checked only when the index spans more than one day.
    if (!SameLocalDay(idx->hdr().start, idx->hdr().end) && !usableForMonth(g, *idx)) {
      return -1;
    }
    const auto h = idx->hdr();
    if (h.count == 0) {
      continue;  // nothing indexed: its zero times are no day of recording
    }
    if (SameLocalDay(h.start, h.end)) {
      if (!(At(g.start) < m0)) {
        fill(h.start, h.ch, h.event, g);
      }
      continue;
    }
    // Each entry in the queried month and not before m0 marks its day. The cell takes its channel
    // and event from the index header, not from the entry.
    for (uint32_t i = 0; i < h.count; ++i) {
      const DBDataIdxBlkData e = idx->entry(i);
      const foundation::DateTime t = At(e.time);
      if (!(t < m0) && t.Year() == year && t.Month() == month) {
        fill(e.time, h.ch, h.event, g);
      }
    }
  }
  foundation::diag::Write("DBReader::month END  -----------------------------\n");
  return 0;
}

template <class Tr>
int BasicReader<Tr>::day(int year, int month, int dayOfMonth, const DBMonthCell&, DBDay& result, bool view) {
  foundation::diag::Write("DBReader::day START  -----------------------------\n");
  if (disks_.empty()) {
    foundation::diag::Write("DBReader::day no disk\n");
    return 0;
  }
  const foundation::DateTime t0(year, month, dayOfMonth, 0, 0, 0, 0, false);
  const foundation::DateTime t1(year, month, dayOfMonth, 23, 59, 59, 999, false);
  const RepeatedHour rh = repeatedHour(year);
  // dstDay holds when the repeated hour begins on the queried day.
  const bool dstDay = rh.exists && rh.start.SameDay(t0, true);
  if (dstDay) {
    foundation::diag::Write("DBReader::day %04d-%02d-%02d DST\n", year, month, dayOfMonth);
    foundation::diag::Write("DBReader::day dstStart(GMT): %s", rh.start.Text(true, true).c_str());
    foundation::diag::Write("DBReader::day dstEnd(GMT): %s", rh.end.Text(true, true).c_str());
    foundation::diag::Write("DBReader::day dstStart(Local): %s", rh.start.Text(false, true).c_str());
    foundation::diag::Write("DBReader::day dstEnd(Local): %s", rh.end.Text(false, true).c_str());
  }
  // The view pass has something to show only on a DST day; otherwise result is left as it is.
  if (view && !dstDay) {
    foundation::diag::Write("DBReader::day no data\n");
    return 0;
  }
  const auto idx = std::make_unique<BasicDataIdxBlk<Tr>>();
  const DayWindow window{t0, t1, rh, view, dstDay};
  // An index failure ends the query with -1; fillDay returning false ends the walk over all
  // remaining groups.
  for (const BlkGrpHdr& g : db_.coveringBlkGrpHdrList(year, month, dayOfMonth)) {
    if (readIdx(g, *idx) < 0) {
      foundation::diag::Write("DBReader::day failed to readDataIdxBlk diskNo:%d blkGrpNo:%d\n", int(g.diskNo), int(g.blkGrpNo));
      return -1;
    }
    if (!fillDay(g, *idx, window, result)) {
      break;
    }
  }
  foundation::diag::Write("DBReader::day END --------------------------------\n");
  return 0;
}

// Fills the minute cells from one group's index; false once an entry lies past the window, which
// ends the walk over all further groups (entries run in time order).
template <class Tr>
bool BasicReader<Tr>::fillDay(const BlkGrpHdr& g, const BasicDataIdxBlk<Tr>& idx, const DayWindow& w, DBDay& result) {
  const uint32_t count = idx.count();
  for (uint32_t i = 0; i < count; ++i) {
    const DBDataIdxBlkData e = idx.entry(i);
    const foundation::DateTime t = At(e.time);
    if (t < w.t0) {
      continue;
    }
    if (t > w.t1) {
      return false;
    }
    // On a DST day, take S and E as the repeated hour's start and end. The first pass skips
    // entries with S ≤ t < E, and the view pass keeps only those. For an entry at S plus 10
    // minutes, the first pass leaves its minute empty and the view pass fills it. The view branch
    // is reached only on a DST day, because day() returns early otherwise.
    if (w.rh.exists && w.view) {
      if (t < w.rh.start) {
        continue;
      }
      if (t >= w.rh.end) {
        return false;
      }
    } else if (w.rh.exists && w.dstDay && !(t < w.rh.start) && t < w.rh.end) {
      continue;
    }
    if (e.ch >= DBDay::kChannels) {
      continue;  // the summary has no cells for it
    }
    DBDayCell& cell = result.cell(e.ch, t.Hour(), t.Minute());
    // The first entry to reach a channel's minute keeps it.
    if (cell.hasData) {
      continue;
    }
    cell.hasData = 1;
    cell.hour = t.Hour();
    cell.minute = t.Minute();
    cell.ch = e.ch;
    cell.event = e.event;
    cell.diskNo = int32_t(g.diskNo);
    cell.blkGrpNo = int32_t(g.blkGrpNo);
    // Unlike the month cell, a minute cell names the block that holds the entry.
    cell.blkNo = int32_t(e.blkNo);
  }
  return true;
}

template <class Tr>
int BasicReader<Tr>::backupList(const foundation::DateTime& from, const foundation::DateTime& to, std::vector<BlkGrpHdr>& out, bool view) {
  // out is emptied first, so it is empty on every return before the loop.
  out.clear();
  if (disks_.empty()) {
    foundation::diag::Write("DBReader::backupList no disk\n");
    return -1;
  }
  std::vector<BlkGrpHdr> list = db_.blkGrpHdrList();
  // The loop stops at the first group that starts after to, so this order decides which groups are
  // looked at. Equal groups keep their list order.
  std::stable_sort(list.begin(), list.end());
  const RepeatedHour rh = repeatedHour(from.Year());
  const bool dstRange = rh.exists && rh.start.SameDay(from, true);
  if (view && !dstRange) {
    foundation::diag::Write("DBReader::backupList data\n");
    return 0;
  }
  for (const BlkGrpHdr& g : list) {
    // Only groups marked used and not ending before from are taken.
    if (g.used != 1 || At(g.end) < from) {
      continue;
    }
    if (At(g.start) > to) {
      break;
    }
    // These tests compare from, not g, with the repeated hour, so each gives the same outcome for
    // every group. In view, a from before S skips them all and a from at or after E stops the
    // loop. Outside view, a from inside the hour on a DST range skips them all.
    if (rh.exists && view) {
      if (from < rh.start) {
        continue;
      }
      if (from >= rh.end) {
        break;
      }
    } else if (rh.exists && dstRange && !(from < rh.start) && from < rh.end) {
      continue;
    }
    out.push_back(g);
  }
  return 0;
}

template class BasicReader<V4>;
template class BasicReader<V3>;

}  // namespace orvanto::recdb
