#pragma once
// What a pane knows about the picture it shows: filled by the frame path for every shown picture.

#include <cstdint>

#include "foundation/DateTime.h"

namespace orvanto::display {

struct PictureDescription {
  int ch = -1;
  int width = 352;
  int height = 240;
  uint16_t event = 0;
  int seconds = 0;
  int microseconds = 0;
  foundation::DateTime time{0, 0};
  uint8_t ips = 0;  // rate code of the stream
};

}  // namespace orvanto::display
