#include "ui/PaneText.h"

#include <cstdio>

namespace orvanto::ui {

void EventLabels::UseRestrictedLabels() {
  texts[kNormal] = "T";
  texts[kMotion] = "M";
  texts[kAlarm] = "S";
  texts[kArmMotion] = "E";
  texts[kPanic] = "R";
  colors[kPanic] = QColor(255, 0, 0);
}

int EventLabelIndex(uint16_t event) {
  int label = EventLabels::kNormal;
  if (event & 0x01) label = EventLabels::kMotion;
  if (event & 0x02) label = EventLabels::kAlarm;
  if ((event & 0x03) == 0x03) label = EventLabels::kArmMotion;
  if (event & 0x04) label = EventLabels::kVideoLoss;
  if (event & 0x08) label = EventLabels::kPanic;
  if (event & 0x1000) label = -1;
  return label;
}

QString LocalDateTimeText(int32_t seconds) {
  const foundation::DateTime t(seconds, 0);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.Year(), t.Month(), t.Day(), t.Hour(),
                t.Minute(), t.Second());
  return QString::fromLatin1(text);
}

std::vector<PaneTextItem> PaneTexts(const display::PaneModel& pane, const display::PictureDescription& description, bool showingPicture,
                                    int w, int h, const EventLabels& labels) {
  const int left = Qt::AlignLeft | Qt::AlignVCenter;
  const int right = Qt::AlignRight | Qt::AlignVCenter;
  std::vector<PaneTextItem> items;
  if (pane.ShowTitle()) {
    // Drawn as written: Qt gives '&' no mnemonic meaning here.
    items.push_back({QRect(4, 4, w - 8, 20), QString::fromStdString(pane.Title()), Qt::white, left});
  }
  if (!showingPicture) return items;
  if (pane.ShowEventLabel()) {
    const int label = EventLabelIndex(description.event);
    if (label >= 0 && !labels.texts[static_cast<size_t>(label)].isEmpty()) {
      items.push_back({QRect(w / 2, 4, w / 2 - 4, 20), labels.texts[static_cast<size_t>(label)],
                       labels.colors[static_cast<size_t>(label)], right});
    }
  }
  if (pane.ShowTime()) {
    items.push_back({QRect(4, h - 20, w - 8, 20), LocalDateTimeText(description.seconds), Qt::white, left});
  }
  const std::string state = pane.StateText();
  if (!state.empty()) {
    items.push_back({QRect(w - 130, h - 20, 120, 20), QString::fromStdString(state), Qt::white, right});
  }
  return items;
}

}  // namespace orvanto::ui
