#pragma once
// The texts shown over a picture besides its pane's title and state: the event label chosen by the
// frame's event bits and the local time. One copy for the panes and for the texts exports carry.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvanto::display {

// The labels, in table order.
enum EventLabel : int { kNormal = 0, kMotion = 1, kAlarm = 2, kArmMotion = 3, kPanic = 4, kVideoLoss = 5 };
inline constexpr int kEventLabelCount = 6;
using EventLabelTexts = std::array<std::string_view, kEventLabelCount>;

// Which label the event bits select (later rules win), or -1 when the label is suppressed.
int EventLabelIndex(uint16_t event);

// "Normal", "Motion", "Alarm", "Arm+Mot", "Panic", "VLoss"; the restricted product type says "T", "M",
// "S", "E", "R" for the first five.
const EventLabelTexts& EventLabelTextsFor(bool restrictedProduct);

// The text of the label the event bits select; empty when it is suppressed.
std::string_view EventLabelText(uint16_t event, bool restrictedProduct);

// The picture's time as a pane shows it: local "YYYY-MM-DD HH:MM:SS".
std::string PictureTimeText(int32_t seconds);

}  // namespace orvanto::display
