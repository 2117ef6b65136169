/*
 * Maps the container formats to their short names and back: every value except kMp4 is named
 * "mkv", and any other name gives no format.
 */
#include "evidence/ContainerFormat.h"

namespace orvanto::evidence {

const char* FormatName(ContainerFormat format) { return format == ContainerFormat::kMp4 ? "mp4" : "mkv"; }

std::optional<ContainerFormat> FormatNamed(const std::string& name) {
  if (name == "mkv") return ContainerFormat::kMkv;
  if (name == "mp4") return ContainerFormat::kMp4;
  return std::nullopt;
}

}  // namespace orvanto::evidence
