#pragma once
// Chosen block groups of a recorder disk as a recording source: typically the groups the backup search
// found for a time range (DBReader::backupList), read one whole data block per read, group after group
// in list order. The disk is opened read-only on its own descriptor.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sources/RecordingSource.h"
#include "recdb/DBDisk.h"

namespace orvanto::sources {

template <class Tr>
class BlockGroupSource final : public RecordingSource {
 public:
  using BlkGrpHdr = typename Tr::BlkGrpHdr;

  // groups in reading order (backupList gives them oldest end first).
  BlockGroupSource(std::string diskPath, std::vector<BlkGrpHdr> groups);

  std::optional<OpenedRecording> Open(OpenFailure& failure) override;
  bool IsOpen() const override { return disk_.isOpen(); }
  GopImageKind Kind() const override;
  uint16_t ChannelMask() const override { return channelMask_; }
  ReadResult Read(const ReadRequest& request, GopSink& sink) override;
  std::optional<GopOrigin> SkipUnreadable(bool backward) override;
  SeekTarget Locate(const foundation::DateTime& t, bool backward) override;

  const std::vector<BlkGrpHdr>& Groups() const { return groups_; }
  const recdb::BasicDisk<Tr>& Disk() const { return disk_; }

 private:
  struct Place {
    size_t group = 0;  // index into groups_
    uint32_t block = 0;
  };

  // Blocks of group i that may be read: its count, never past the version's grid.
  uint32_t BlockCount(size_t i) const;
  bool Valid(const Place& p) const { return p.group < groups_.size() && p.block < BlockCount(p.group); }
  // The next block in the direction; an invalid place past either end.
  Place Step(Place p, bool backward) const;
  GopOrigin OriginOf(const Place& p) const;

  recdb::BasicDisk<Tr> disk_;
  const std::vector<BlkGrpHdr> groups_;
  uint16_t channelMask_ = 0;
  Place cursor_;
  std::optional<Place> failed_;  // the block the last read could not read
  std::unique_ptr<recdb::BasicDataBlk<Tr>> block_;
};

extern template class BlockGroupSource<recdb::V4>;
extern template class BlockGroupSource<recdb::V3>;

}  // namespace orvanto::sources
