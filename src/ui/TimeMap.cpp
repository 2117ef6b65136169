/*
 * Stores one event value per channel, hour and minute for 16 channels and draws them as a grid.
 * The grid has either 24 hour columns (each the OR of its minutes) or 60 minute columns of the
 * selected hour. view_, selectedHour_, selectedMinute_ and page_ are shared by painting and the
 * mouse handlers. ColumnValue reads cells according to the current view, and paintEvent draws the
 * header, the page's four channel rows and a selection bar. Clicks change the view or selection
 * and report through the callbacks. The dialog fills the map with SetCell and sets the channel
 * count.
 */
#include "ui/TimeMap.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace orvanto::ui {
namespace {

const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);
const QColor kBeyondGrid(235, 233, 237);

// Lines and outlines as filled pixel runs: a line covers [from, to) and an outline exactly its
// rectangle's pixels, whatever the pen's cap rules would make of them.
void HLine(QPainter& p, int x1, int x2, int y) {
  if (x2 > x1) {
    p.fillRect(x1, y, x2 - x1, 1, kBlack);
  }
}

void VLine(QPainter& p, int x, int y1, int y2) {
  if (y2 > y1) {
    p.fillRect(x, y1, 1, y2 - y1, kBlack);
  }
}

void Outline(QPainter& p, const QRect& r) {
  HLine(p, r.left(), r.left() + r.width(), r.top());
  HLine(p, r.left(), r.left() + r.width(), r.top() + r.height() - 1);
  VLine(p, r.left(), r.top(), r.top() + r.height());
  VLine(p, r.left() + r.width() - 1, r.top(), r.top() + r.height());
}

QString TwoDigits(int n) { return QString::asprintf("%02d", n); }

}  // namespace

// 16 × 24 × 60 = 23040 cells, all starting as no data.
TimeMap::TimeMap(QWidget* parent) : QWidget(parent), cells_(size_t(kChannels) * 24 * 60, kNoData) {}

void TimeMap::Clear() {
  std::fill(cells_.begin(), cells_.end(), kNoData);
  view_ = View::kHours;
  selectedHour_ = 0;
  selectedMinute_ = 0;
}

// Channel-major layout: channel 2, hour 3, minute 5 is index 2·1440 + 180 + 5 = 3065. Nothing is
// range-checked here; SetCell checks before calling.
int& TimeMap::At(int channel, int hour, int minute) { return cells_[size_t(channel * 1440 + hour * 60 + minute)]; }

void TimeMap::SetCell(int channel, int hour, int minute, int value) {
  if (channel < 0 || channel >= kChannels || hour < 0 || hour >= 24 || minute < 0 || minute >= 60) {
    return;
  }
  int& cell = At(channel, hour, minute);
  // ORing merges event bits: motion 0x1 followed by alarm 0x2 gives 0x3. Because kNoData is -1,
  // ORing -1 into any value gives -1.
  cell = cell == kNoData ? value : (cell | value);
}

int TimeMap::Cell(int channel, int hour, int minute) const {
  if (channel < 0 || channel >= kChannels || hour < 0 || hour >= 24 || minute < 0 || minute >= 60) {
    return kNoData;
  }
  return cells_[size_t(channel * 1440 + hour * 60 + minute)];
}

int TimeMap::HourValue(int channel, int hour) const {
  int value = kNoData;
  for (int minute = 0; minute < 60; ++minute) {
    const int cell = Cell(channel, hour, minute);
    if (cell != kNoData) {
      // Minutes without data are skipped, so one recorded minute is enough to give the hour a
      // value.
      value = value == kNoData ? cell : (value | cell);
    }
  }
  return value;
}

int TimeMap::ColumnValue(int channel, int column) const {
  return view_ == View::kHours ? HourValue(channel, column) : Cell(channel, selectedHour_, column);
}

bool TimeMap::SetChannelCount(int count) {
  if (count < 0 || count > kChannels) {
    return false;
  }
  // The page is reset because the old page may not exist for the new count.
  page_ = 0;
  channelCount_ = count;
  update();
  return true;
}

void TimeMap::PreviousPage() {
  if (page_ > 0) {
    --page_;
    update();
  }
}

void TimeMap::NextPage() {
  // For 16 channels the pages are 0 to 3; for 8 channels, 0 and 1.
  if (page_ + 1 <= channelCount_ / 4 - 1) {
    ++page_;
    update();
  }
}

int TimeMap::FirstColumnWithData() const {
  for (int channel = 0; channel < channelCount_; ++channel) {
    // Channels are scanned in order, so this is the first column of the lowest channel with any
    // data. Example: data at minute 30 on channel 0 and minute 10 on channel 1 gives 30.
    for (int column = 0; column < Columns(); ++column) {
      if (ColumnValue(channel, column) != kNoData) {
        return column;
      }
    }
  }
  return 0;
}

// The integer division leaves spare pixels right of the grid; paintEvent fills them with
// kBeyondGrid.
int TimeMap::CellWidth() const { return (width() - kLabelWidth) / Columns(); }

int TimeMap::ColumnAt(int x) const {
  const int w = CellWidth();
  if (w <= 0) {
    return -1;
  }
  const int column = (x - kLabelWidth) / w;  // truncates toward zero: just left of the grid is column 0
  return column < 0 || column >= Columns() ? -1 : column;
}

bool TimeMap::AnyChannelHasData(int column) const {
  for (int channel = 0; channel < channelCount_; ++channel) {
    if (ColumnValue(channel, column) != kNoData) {
      return true;
    }
  }
  return false;
}

int TimeMap::ChannelOfRow(int y) const {
  const int h = CellHeight();
  // Row 0 is the header and rows 1 to 4 hold channels. Example: on page 1, row 2 is channel 4·1 +
  // 2 - 1 = 5.
  const int row = h > 0 ? y / h : 0;
  const int channel = 4 * page_ + row - 1;
  return row >= 1 && row <= 4 && channel < channelCount_ ? channel : -1;
}

QColor TimeMap::EventColour(int value) {
  if (value == kNoData) return {128, 128, 128};             // no data
  // Checks run in priority order: panic beats everything, and alarm together with motion beats
  // either bit alone. Example: 0x9 is magenta. A value of 0 falls through to red.
  if (value & 0x8) return {255, 0, 255};                    // panic
  if ((value & 0x3) == 0x3) return {0, 255, 0};             // alarm and motion
  if (value & 0x1) return {0, 0, 255};                      // motion
  if (value & 0x2) return {255, 255, 0};                    // alarm
  if (value & 0x4) return {0, 255, 255};                    // video loss
  return {255, 0, 0};                                       // normal recording
}

void TimeMap::ShowSelection() {
  if (onSelectionShown) {
    onSelectionShown(selectedHour_, selectedMinute_);
  }
}

void TimeMap::paintEvent(QPaintEvent*) {
  const int columns = Columns(), w = CellWidth(), h = CellHeight();
  const int gridRight = kLabelWidth + columns * w;
  QPainter p(this);
  p.setPen(kBlack);

  // The grid area is white and outlined; the leftover strip to its right is painted separately.
  p.fillRect(0, 0, gridRight, height(), kWhite);
  Outline(p, QRect(0, 0, gridRight, height()));
  p.fillRect(gridRight, 0, width() - gridRight, height(), kBeyondGrid);

  // Header: hour numbers, or every tenth minute, with a tick before each.
  Outline(p, QRect(0, 0, kLabelWidth, h + 1));
  p.drawText(QRect(0, 0, kLabelWidth, h + 1), Qt::AlignCenter, QStringLiteral("CH"));
  for (int c = 0; c < columns; ++c) {
    if (view_ == View::kHours) {
      p.drawText(QRect(kLabelWidth + c * w, 0, w, h), Qt::AlignCenter, TwoDigits(c));
    } else if (c % 10 == 0) {
      // In the minute view only every tenth minute is labelled, so the label may span two cells.
      p.drawText(QRect(kLabelWidth + c * w, 0, 2 * w, h), Qt::AlignCenter, TwoDigits(c));
    } else {
      continue;
    }
    // The tick stands in the lower half of the header, one pixel left of the labelled column.
    VLine(p, kLabelWidth + c * w - 1, h / 2 + 1, 2 * (h / 2) + 1);
  }
  HLine(p, w, (columns + 1) * w, 2 * (h / 2) + 1);

  // The page's four channel rows.
  for (int i = 0; i < 4; ++i) {
    // Row i sits one band below the header.
    const int channel = 4 * page_ + i, y = (i + 1) * h;
    Outline(p, QRect(0, y, kLabelWidth, h + 1));
    p.drawText(QRect(0, y, kLabelWidth, h + 1), Qt::AlignCenter, QString::number(channel + 1));
    for (int c = 0; c < columns; ++c) {
      p.fillRect(kLabelWidth + c * w, y, w, h, EventColour(ColumnValue(channel, c)));
    }
  }
  for (int i = 1; i <= 4; ++i) {
    HLine(p, kLabelWidth, gridRight, i * h);
  }
  VLine(p, gridRight - 1, h, height());

  const int selected = view_ == View::kHours ? selectedHour_ : selectedMinute_;
  // The bar is half a cell wide and centred in the selected column. Example: w = 20 gives an
  // offset of 5 and a width of 10.
  p.fillRect(kLabelWidth + selected * w + (w / 2) / 2, h, w / 2, h * channelCount_, kBlack);
  p.end();
  // The painter is ended first, so the callback runs after drawing has finished; it fires on every
  // paint.
  ShowSelection();
}

void TimeMap::mousePressEvent(QMouseEvent* event) {
  const int column = ColumnAt(event->position().toPoint().x());
  if (event->button() == Qt::LeftButton && column >= 0) {
    (view_ == View::kHours ? selectedHour_ : selectedMinute_) = column;
    update();
    ShowSelection();
  } else if (event->button() == Qt::RightButton && view_ == View::kMinutes) {
    view_ = View::kHours;
    selectedMinute_ = 0;
    update();
  }
}

void TimeMap::mouseDoubleClickEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  const int column = ColumnAt(at.x());
  if (event->button() != Qt::LeftButton || column < 0) {
    return;
  }
  // An empty column does nothing in the hour view; in the minute view it is reported with the
  // selected hour.
  if (!AnyChannelHasData(column)) {
    if (view_ == View::kMinutes && onEmptyMinute) {
      onEmptyMinute(selectedHour_, column);
    }
    return;
  }
  if (view_ == View::kHours) {
    selectedHour_ = column;
    view_ = View::kMinutes;
    // The view is switched first, so FirstColumnWithData scans the 60 minutes of the newly
    // selected hour.
    selectedMinute_ = FirstColumnWithData();
    update();
  } else {
    selectedMinute_ = column;
    update();
    if (onMinuteChosen) {
      // The channel comes from the row under the click and is -1 for the header or a row past the
      // channels in use.
      onMinuteChosen(selectedHour_, selectedMinute_, ChannelOfRow(at.y()));
    }
  }
}

}  // namespace orvanto::ui
