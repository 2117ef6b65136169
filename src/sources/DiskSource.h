#pragma once
// A recorder's own disk (or an image of it) as a recording source: opened at the block the person chose,
// read one data block at a time along the ring of block groups, sought by walking the group headers and
// one group's block headers. The database version (3 or 4) is told by the master index.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "recdb/DBDataBlk.h"
#include "recdb/DBDisk.h"
#include "sources/EitherVersion.h"
#include "sources/RecordingSource.h"

namespace orvanto::sources {

class DiskSource final : public RecordingSource {
 public:
  // presetChannels: the channel count the disk dialog showed; the disk's groups may raise it (both count
  // by stream::ChannelCountOfGroups, so they agree unless the disk changed in between).
  DiskSource(std::string path, int32_t blkGrpNo, int32_t blkNo, int presetChannels);

  std::optional<OpenedRecording> Open(OpenFailure& failure) override;
  bool IsOpen() const override;
  GopImageKind Kind() const override { return ImageKindOf(held_); }
  std::string Name() const override;
  ReadResult Read(const ReadRequest& request, GopSink& sink) override;
  std::optional<UserMessage> ReadFailureMessage() const override;
  SeekTarget Locate(const foundation::DateTime& t, bool backward) override;
  // A seek that finds nothing leaves playback stopped (its timer is stopped too).
  PlayState StateAfterFailedSeek() const override { return PlayState::kStopped; }
  bool PauseResetsSpeed() const override { return false; }

  int ChannelCount() const { return channels_; }

 private:
  struct BlockPosition {
    uint32_t group = 0;
    uint32_t block = 0;
    bool operator==(const BlockPosition&) const = default;
  };

  // One version's disk and the buffer its blocks are read into.
  template <class Tr>
  struct Held {
    explicit Held(const std::string& path) : disk(path) {}
    recdb::BasicDisk<Tr> disk;
    std::unique_ptr<recdb::BasicDataBlk<Tr>> block;
  };

  template <class Tr>
  std::optional<OpenedRecording> OpenVersion(recdb::BasicDisk<Tr>& disk, OpenFailure& failure);
  template <class Tr>
  int ReadBlock(Held<Tr>& held, const foundation::DateTime& t, bool backward, GopSink& sink);
  template <class Tr>
  SeekTarget LocateIn(recdb::BasicDisk<Tr>& disk, foundation::DateTime t);
  void Advance(bool backward, uint32_t blocksPerGroup);
  uint32_t NextGroup(uint32_t g) const { return g + 1 >= groupCount_ ? 0 : g + 1; }
  UserMessage OpenFailedMessage() const;

  const std::string path_;
  const BlockPosition chosen_;
  EitherVersion<Held> held_;
  int channels_;
  uint32_t groupCount_ = 0;  // the disk's block groups: the ring the cursor goes round
  BlockPosition start_;
  BlockPosition end_;
  // Read by the tick, moved by a seek while the timer is stopped.
  BlockPosition cursor_;
  bool exhausted_ = false;  // the end (or the start, backward) has been read: nothing more that way
};

}  // namespace orvanto::sources
