#pragma once
// A block group copied off a recorder disk, a `.dat` data file with its `.idx` beside it, as a recording
// source: read one whole data block per read. The version (3 or 4) is told by block 0's header. A data
// file that ends early plays its whole blocks, then ends with "The recording ends early ...".

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "recdb/DBDataBlk.h"
#include "recdb/DBFile.h"
#include "sources/EitherVersion.h"
#include "sources/RecordingSource.h"

namespace orvanto::sources {

class DatPairSource final : public RecordingSource {
 public:
  DatPairSource(std::string dataPath, std::string indexPath)
      : dataPath_(std::move(dataPath)), indexPath_(std::move(indexPath)) {}

  std::optional<OpenedRecording> Open(OpenFailure& failure) override;
  bool IsOpen() const override;
  GopImageKind Kind() const override { return ImageKindOf(pair_); }
  std::string Name() const override;
  uint16_t ChannelMask() const override { return channelMask_; }
  ReadResult Read(const ReadRequest& request, GopSink& sink) override;
  std::optional<UserMessage> ReadFailureMessage() const override { return endsEarly_; }
  std::optional<GopOrigin> SkipUnreadable(bool backward) override;
  SeekTarget Locate(const foundation::DateTime& t, bool backward) override;
  std::optional<foundation::DateTime> LastGopStart() override;

 private:
  // One version's open pair and the buffer its blocks are read into.
  template <class Tr>
  struct Pair {
    recdb::BasicDBFile<Tr> file;
    std::unique_ptr<recdb::BasicDataBlk<Tr>> block;
  };

  // On failure the detail of the message; the files are closed then.
  std::optional<std::string> CheckFiles() const;
  bool OpenEitherVersion();
  template <class Tr>
  std::optional<OpenedRecording> ReadGroup(Pair<Tr>& pair, std::string& damage);
  template <class Tr>
  int ReadBlock(Pair<Tr>& pair, const foundation::DateTime& t, bool backward, GopSink& sink);
  template <class Tr>
  bool FindBlock(Pair<Tr>& pair, const foundation::DateTime& t);
  template <class Tr>
  std::optional<foundation::DateTime> LastStartIn(Pair<Tr>& pair);
  // Where block b lies in the .dat file.
  template <class Tr>
  static GopOrigin BlockOrigin(int block);

  const std::string dataPath_;
  const std::string indexPath_;
  EitherVersion<Pair> pair_{std::in_place_type<Pair<recdb::V4>>};
  uint16_t channelMask_ = 0xFFFF;
  int blockCount_ = 0;
  std::pair<uint32_t, uint32_t> groupSpan_;  // the group's [start, end] seconds
  int currentBlock_ = 0;
  std::optional<UserMessage> endsEarly_;  // set by the read that met the end of the data file
  int failedBlock_ = -1;  // the block the last read could not read
};

}  // namespace orvanto::sources
