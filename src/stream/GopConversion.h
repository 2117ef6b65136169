#pragma once
// Stored GOP images of either database version turned into Gop objects. image.size() is the GOP's
// stored size; the Gop's capacity equals it. Nothing outside the image is read: a frame whose slot
// or payload lies past its end is left out, as a frame that Gop::add refuses is.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "stream/Gop.h"

namespace orvanto::stream {

std::unique_ptr<Gop> fromVersion4Image(std::span<const uint8_t> image);
std::unique_ptr<Gop> fromVersion3Image(std::span<const uint8_t> image);

// A stored image in the other version's layout: the header's fields in their places, each frame header in
// its slot (its offset moved with its payload), the payloads behind the other header area; the header's
// size becomes the new image's. Bytes the image lacks read as zero.
std::vector<uint8_t> version3ToVersion4Image(std::span<const uint8_t> image);
std::vector<uint8_t> version4ToVersion3Image(std::span<const uint8_t> image);

}  // namespace orvanto::stream
