#pragma once
// Sector access to a recorder disk or disk image through a descriptor. Version 4 reads and writes
// whole sectors; version 3 reads and writes any span through the whole sectors around it.
// Every transfer is checked against the size of the disk first: a position past its end is refused
// with a diagnostic line, so a damaged master index can neither read garbage nor grow an image.

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvanto::recdb {

// Why path cannot be a disk: empty when it is a regular file or a block device, else the reason
// ("does not exist", "is a FIFO", ...). Other kinds of file are never opened: a FIFO would block the open.
std::string DriveProblem(const std::string& path);

// Opens a disk or disk image (regular files and block devices only, without ever blocking on the open);
// the descriptor, or -1 with a diagnostic line when the path is of another kind.
int OpenDrive(const std::string& path, bool readWrite);

// Bytes of the file or block device behind fd; -1 when it cannot be told.
int64_t DeviceSize(int fd);

// Reads size bytes at pos until they all arrived or the disk ends: the count read, or -1 (errno set).
int64_t ReadAt(int fd, int64_t pos, void* buf, size_t size);

namespace v4 {
int Disk_Read(int fd, int64_t pos, void* buf, int size, int whence);
int Disk_Write(int fd, int64_t pos, const void* buf, int size, int whence);
}  // namespace v4

namespace v3 {
int Disk_Read(int fd, int64_t pos, void* buf, int size, int whence);
// Writes size bytes at pos, the rest of their sectors kept as they were: size, or -1.
int Disk_Write(int fd, int64_t pos, const void* buf, int size, int whence);
}  // namespace v3

}  // namespace orvanto::recdb
