#pragma once
// Opening what a person gives as a recording. Only a regular file is read as one: a FIFO would block the
// open until a writer came, and a device such as /dev/zero never ends. The open is read-only (sources
// are never written) and does not wait, so a FIFO cannot hang it.

#include <string>

namespace orvanto::foundation {

// The descriptor (blocking reads, close-on-exec), or -1 with the reason in words in `problem`: the
// system's ("No such file or directory") or the kind of file ("a FIFO, not a regular file").
int OpenRegularFile(const std::string& path, std::string& problem);

// The system's words for an error number ("No space left on device").
std::string SystemError(int error);

}  // namespace orvanto::foundation
