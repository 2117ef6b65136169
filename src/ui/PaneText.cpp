/*
 * Turns a pane model's flags and the shown picture's description into positioned text items, in
 * drawing order. Event label tables are converted from UTF-8 once for each EventLabels, and both
 * pane kinds draw whatever list comes back.
 */
#include "ui/PaneText.h"

namespace orvanto::ui {

namespace {

void CopyTexts(const display::EventLabelTexts& from, std::array<QString, display::kEventLabelCount>& to) {
  for (size_t i = 0; i < from.size(); ++i) {
    // The explicit length means the table entries need not end in a null character.
    to[i] = QString::fromUtf8(from[i].data(), static_cast<qsizetype>(from[i].size()));
  }
}

}  // namespace

EventLabels::EventLabels() { CopyTexts(display::EventLabelTextsFor(false), texts); }

void EventLabels::UseRestrictedLabels() {
  CopyTexts(display::EventLabelTextsFor(true), texts);
  // Only the kPanic colour changes; the other colours keep their defaults.
  colors[display::kPanic] = QColor(255, 0, 0);
}

QString LocalDateTimeText(int32_t seconds) { return QString::fromStdString(display::PictureTimeText(seconds)); }

std::vector<PaneTextItem> PaneTexts(const display::PaneModel& pane, const display::PictureDescription& description, bool showingPicture,
                                    int w, int h, const EventLabels& labels) {
  // Every item is a 20-pixel row, centred vertically in it.
  const int left = Qt::AlignLeft | Qt::AlignVCenter;
  const int right = Qt::AlignRight | Qt::AlignVCenter;
  std::vector<PaneTextItem> items;
  if (pane.ShowTitle()) {
    // Drawn as written: Qt gives '&' no mnemonic meaning here.
    items.push_back({QRect(4, 4, w - 8, 20), QString::fromStdString(pane.Title()), Qt::white, left});
  }
  if (pane.Exporting()) {
    // The export mark takes the second row, just below the title row, and is right-aligned.
    items.push_back({QRect(4, 24, w - 8, 20), QStringLiteral("\u25CF REC ") + QString::fromStdString(pane.Title()),
                     QColor(255, 40, 40), right});
  }
  // Without a picture, only the title, the export mark and possibly "No video" are drawn; the
  // event label, time and state text are skipped.
  if (!showingPicture) {
    if (pane.NoVideo()) {
      // The row straddles the middle: with h = 240 it spans y = 110 to 129.
      items.push_back({QRect(4, h / 2 - 10, w - 8, 20), QStringLiteral("No video"), Qt::white, Qt::AlignCenter});
    }
    return items;
  }
  if (pane.ShowEventLabel()) {
    const int label = display::EventLabelIndex(description.event);
    // A negative index or an empty text (as in a table with fewer labels) draws no event label.
    if (label >= 0 && !labels.texts[static_cast<size_t>(label)].isEmpty()) {
      // The event label fills the right half of the top row: with w = 320 it starts at x = 160 and
      // is 156 wide.
      items.push_back({QRect(w / 2, 4, w / 2 - 4, 20), labels.texts[static_cast<size_t>(label)],
                       labels.colors[static_cast<size_t>(label)], right, true});
    }
  }
  if (pane.ShowTime()) {
    items.push_back({QRect(4, h - 20, w - 8, 20), LocalDateTimeText(description.seconds), Qt::white, left});
  }
  const std::string state = pane.StateText();
  if (!state.empty()) {
    // The state text sits 10 pixels from the right edge on the time's row: with w = 320 it spans x
    // = 190 to 309, drawn after the time.
    items.push_back({QRect(w - 130, h - 20, 120, 20), QString::fromStdString(state), Qt::white, right});
  }
  return items;
}

}  // namespace orvanto::ui
