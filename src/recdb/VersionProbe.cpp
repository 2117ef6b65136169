#include "recdb/VersionProbe.h"

#include "recdb/DBDisk.h"
#include "recdb/DBFile.h"

namespace orvanto::recdb {

// The version 4 disk object finds the base and checks the signature; it reads nothing else to say so.
DiskProbe ProbeDisk(const std::string& path) {
  v4::DBDisk disk(path);
  DiskProbe probe;
  probe.found = disk.open() != -1;
  probe.master = disk.masterIdx();
  probe.base = disk.base();
  probe.version = probe.found ? probe.master.version : 0;
  return probe;
}

int ProbeDatVersion(const std::string& dataPath, const std::string& indexPath) {
  BasicDBFile<V4> file;
  v4::DBBlkHdr hdr;
  if (file.open(dataPath, indexPath, true) != 0 || file.readDataBlkHdr(0, hdr) != 0) {
    return 0;
  }
  return hdr.version() != 0 ? 4 : 3;
}

}  // namespace orvanto::recdb
