#pragma once
// Sector access to a recorder disk or disk image through a descriptor. Version 4 reads and writes
// whole sectors; version 3 reads any span through a sector-aligned buffer and never writes.
// Every transfer is checked against the size of the disk first: a position past its end is refused
// with a diagnostic line, so a damaged master index can neither read garbage nor grow an image.

#include <cstdint>

namespace orvanto::recdb {

// Bytes of the file or block device behind fd; -1 when it cannot be told.
int64_t DeviceSize(int fd);

namespace v4 {
int Disk_Read(int fd, int64_t pos, void* buf, int size, int whence);
int Disk_Write(int fd, int64_t pos, const void* buf, int size, int whence);
}  // namespace v4

namespace v3 {
int Disk_Read(int fd, int64_t pos, void* buf, int size, int whence);
// Seeks only: returns 0 when the seek succeeds, -1 otherwise, and transfers nothing.
int Disk_Write(int fd, int64_t pos, const void* buf, int size, int whence);
}  // namespace v3

}  // namespace orvanto::recdb
