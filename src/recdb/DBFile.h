#pragma once
// A backed-up block group: the .dat file of its data blocks and the .idx file of its index block.

#include <string>

#include "foundation/DescriptorFile.h"
#include "recdb/DBDataBlk.h"
#include "recdb/Version.h"

namespace orvanto::recdb {

template <class Tr>
class BasicDBFile {
 public:
  using BlkHdr = typename Tr::BlkHdr;

  BasicDBFile() = default;
  BasicDBFile(const BasicDBFile&) = delete;
  BasicDBFile& operator=(const BasicDBFile&) = delete;

  // Opens both files (read-only or read-write); 0 or -1.
  int open(const std::string& dataPath, const std::string& idxPath, bool readOnly);
  int readDataBlkHdr(int blkNo, BlkHdr& hdr);
  int readDataBlk(int blkNo, BasicDataBlk<Tr>& block);
  bool isOpen() const { return data_.IsOpen(); }
  void close();
  bool readOnly() const { return readOnly_ != 0; }

 private:
  int seekBlock(int blkNo, const char* op);

  uint8_t readOnly_ = 0;
  foundation::DescriptorFile data_;
  foundation::DescriptorFile idx_;
};

namespace v4 {
using DBFile = BasicDBFile<V4>;
}
namespace v3 {
using DBFile = BasicDBFile<V3>;
}

extern template class BasicDBFile<V4>;
extern template class BasicDBFile<V3>;

}  // namespace orvanto::recdb
