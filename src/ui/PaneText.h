#pragma once
// The texts a pane draws over its picture: where each goes, in which colour and font. Kept apart from
// the painting so that both pane kinds draw the same and tests can read the layout.

#include <QColor>
#include <QRect>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "display/PaneModel.h"

namespace orvanto::ui {

// The event label texts and colours, in the order Normal, Motion, Alarm, Arm+Mot, Panic, VLoss.
struct EventLabels {
  static constexpr int kNormal = 0, kMotion = 1, kAlarm = 2, kArmMotion = 3, kPanic = 4, kVideoLoss = 5;
  std::array<QString, 6> texts{"Normal", "Motion", "Alarm", "Arm+Mot", "Panic", "VLoss"};
  std::array<QColor, 6> colors{QColor(255, 0, 0),   QColor(0, 0, 255),   QColor(255, 255, 0),
                               QColor(0, 255, 0),   QColor(255, 0, 255), QColor(0, 255, 255)};

  // The restricted product type's labels: "T", "M", "S", "E", "R", the fifth in red.
  void UseRestrictedLabels();
};

// Which label the event bits select (later rules win), or -1 when the label is suppressed.
int EventLabelIndex(uint16_t event);

// Every text uses the same font (Arial bold, 16-pixel cell; the state text's font is a second copy).
struct PaneTextItem {
  QRect rect;
  QString text;
  QColor color;
  int alignment = 0;  // Qt::AlignmentFlag bits; always a single line
};

// "YYYY-MM-DD hh:mm:ss" of UTC seconds in local time, as a pane shows the time of its picture.
QString LocalDateTimeText(int32_t seconds);

// The texts of a pane of size w x h, in drawing order: title, event label, time, state text.
std::vector<PaneTextItem> PaneTexts(const display::PaneModel& pane, const display::PictureDescription& description, bool showingPicture,
                                    int w, int h, const EventLabels& labels);

}  // namespace orvanto::ui
