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
#include "display/PictureTexts.h"

namespace orvanto::ui {

// The event label texts (display/PictureTexts.h) and their colours, in the table's order.
struct EventLabels {
  EventLabels();

  std::array<QString, display::kEventLabelCount> texts;
  std::array<QColor, display::kEventLabelCount> colors{QColor(255, 0, 0),   QColor(0, 0, 255),   QColor(255, 255, 0),
                                                       QColor(0, 255, 0),   QColor(255, 0, 255), QColor(0, 255, 255)};

  // The restricted product type's labels, the fifth in red.
  void UseRestrictedLabels();
};

// Every text uses the same font (Arial bold, 16-pixel cell; the state text's font is a second copy).
struct PaneTextItem {
  QRect rect;
  QString text;
  QColor color;
  int alignment = 0;  // Qt::AlignmentFlag bits; always a single line
  bool boxed = false;  // white text in a box of `color`, which reads on any picture (the event labels)
};

// "YYYY-MM-DD hh:mm:ss" of UTC seconds in local time, as a pane shows the time of its picture.
QString LocalDateTimeText(int32_t seconds);

// The texts of a pane of size w x h, in drawing order: title, the export's red mark ("\u25CF REC CAM-1"), event
// label, time, state text; a pane without a picture whose channel has none at the clock says "No video".
std::vector<PaneTextItem> PaneTexts(const display::PaneModel& pane, const display::PictureDescription& description, bool showingPicture,
                                    int w, int h, const EventLabels& labels);

}  // namespace orvanto::ui
