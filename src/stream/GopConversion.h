#pragma once
// Stored GOP images of either database version turned into CGop objects. image.size() is the GOP's
// stored size; the CGop's capacity equals it. Nothing outside the image is read: a frame whose slot
// or payload lies past its end is left out, as a frame that CGop::add refuses is.

#include <cstdint>
#include <memory>
#include <span>

#include "stream/CGop.h"

std::unique_ptr<CGop> fromVersion4Image(std::span<const uint8_t> image);
std::unique_ptr<CGop> fromVersion3Image(std::span<const uint8_t> image);
