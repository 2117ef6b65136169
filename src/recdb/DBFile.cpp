/*
 * Opens a backed-up group's data and index files as a pair, then reads data blocks or block
 * headers from the data file by block number. open must succeed before any read; each read checks
 * isOpen, seeks to blkNo times the block size and reads from there.
 */
#include "recdb/DBFile.h"

#include "foundation/Diagnostics.h"

namespace orvanto::recdb {

template <class Tr>
int BasicDBFile<Tr>::open(const std::string& dataPath, const std::string& idxPath, bool readOnly) {
  // A different data path closes both files first; with the same path they are left as they are
  // before reopening.
  if (data_.Path() != dataPath) {
    close();
  }
  readOnly_ = readOnly ? 1 : 0;
  // Read-only, the pair is a recording: only regular files, so that a FIFO cannot hang the open.
  const auto openOne = [readOnly](foundation::DescriptorFile& file, const std::string& path) {
    std::string problem;
    return readOnly ? file.OpenRegular(path, problem)
                    : file.Open(path, foundation::DescriptorFile::kReadWrite | foundation::DescriptorFile::kBinary);
  };
  // The data file is opened first; if it fails, -1 is returned before the index file is tried.
  if (openOne(data_, dataPath) < 0) {
    foundation::diag::Write("DBFile::DBFile failed to open '%s' file\n", dataPath.c_str());
    return -1;
  }
  foundation::diag::Write("DBFile::DBFile open '%s'\n", dataPath.c_str());
  if (openOne(idx_, idxPath) < 0) {
    foundation::diag::Write("DBFile::DBFile failed to open '%s'\n", idxPath.c_str());
    return -1;
  }
  foundation::diag::Write("DBFile::DBFile open '%s'\n", idxPath.c_str());
  return 0;
}

// Block positions are formed in 64 bits: a block number from a damaged header cannot wrap onto
// another block.
template <class Tr>
int BasicDBFile<Tr>::seekBlock(int blkNo, const char* op) {
  const int64_t pos = int64_t(blkNo) * Tr::kBlkSize;
  if (data_.SeekTo64(pos) < 0) {
    foundation::diag::Write("DBFile::%s failed to seek blkNo:%d pos:%lld\n", op, blkNo, static_cast<long long>(pos));
    return -1;
  }
  return 0;
}

template <class Tr>
int BasicDBFile<Tr>::readDataBlkHdr(int blkNo, BlkHdr& hdr) {
  if (!isOpen() || seekBlock(blkNo, "readDataBlkHdr") < 0) {
    return -1;
  }
  // The header must arrive whole in one read; a short read gives -1.
  return data_.ReadBytes(&hdr, sizeof hdr) == int64_t(sizeof hdr) ? 0 : -1;
}

template <class Tr>
int BasicDBFile<Tr>::readDataBlk(int blkNo, BasicDataBlk<Tr>& block) {
  if (!isOpen() || seekBlock(blkNo, "readDataBlk") < 0) {
    return -1;
  }
  int64_t done = 0;
  // A short read is continued until the whole block has arrived; a zero or negative count stops
  // the loop, and the block is then reported as failed.
  while (done < int64_t(Tr::kBlkSize)) {
    const int64_t n = data_.ReadBytes(block.data() + done, Tr::kBlkSize - size_t(done));
    if (n <= 0) {
      break;
    }
    done += n;
  }
  if (done != int64_t(Tr::kBlkSize)) {
    foundation::diag::Write("DBFile::readDataBlk failed to read blkNo:%d\n", blkNo);
    return -1;
  }
  return 0;
}

template <class Tr>
void BasicDBFile<Tr>::close() {
  data_.Close();
  idx_.Close();
}

template class BasicDBFile<V4>;
template class BasicDBFile<V3>;

}  // namespace orvanto::recdb
