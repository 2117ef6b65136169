/*
 * Maps a frame's event bits to one of six labels and formats a picture's time. The label index
 * selects from either the full or the restricted text table, and both tables are in enum order.
 */
#include "display/PictureTexts.h"

#include <cstdio>

#include "foundation/DateTime.h"

namespace orvanto::display {

namespace {

constexpr EventLabelTexts kTexts{"Normal", "Motion", "Alarm", "Arm+Mot", "Panic", "VLoss"};
constexpr EventLabelTexts kRestrictedTexts{"T", "M", "S", "E", "R", "VLoss"};

}  // namespace

int EventLabelIndex(uint16_t event) {
  int label = kNormal;
  // Later checks overwrite earlier ones: 0x03 gives Arm+Mot, 0x07 gives VLoss, 0x0C gives Panic,
  // and bit 0x1000 suppresses any label.
  if (event & 0x01) label = kMotion;
  if (event & 0x02) label = kAlarm;
  if ((event & 0x03) == 0x03) label = kArmMotion;
  if (event & 0x04) label = kVideoLoss;
  if (event & 0x08) label = kPanic;
  if (event & 0x1000) label = -1;
  return label;
}

const EventLabelTexts& EventLabelTextsFor(bool restrictedProduct) { return restrictedProduct ? kRestrictedTexts : kTexts; }

std::string_view EventLabelText(uint16_t event, bool restrictedProduct) {
  const int label = EventLabelIndex(event);
  return label < 0 ? std::string_view() : EventLabelTextsFor(restrictedProduct)[static_cast<size_t>(label)];
}

std::string PictureTimeText(int32_t seconds) {
  const foundation::DateTime t(seconds, 0);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.Year(), t.Month(), t.Day(), t.Hour(),
                t.Minute(), t.Second());
  return text;
}

}  // namespace orvanto::display
