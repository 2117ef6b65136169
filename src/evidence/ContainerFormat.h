#pragma once
// The containers an evidence export writes.

#include <optional>
#include <string>

namespace orvanto::evidence {

enum class ContainerFormat {
  kMkv,  // Matroska: H.264, 16-bit PCM sound, SubRip text
  kMp4,  // MP4: H.264, AAC sound, mov_text
};

// "mkv" or "mp4", also the file extension.
const char* FormatName(ContainerFormat format);
std::optional<ContainerFormat> FormatNamed(const std::string& name);

}  // namespace orvanto::evidence
