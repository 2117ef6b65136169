/*
 * Lays out one month as a six-row, seven-column grid of day numbers and paints it under a band of
 * weekday letters. SetMonth rebuilds the grid right away, so DayInCell and DayAt answer before any
 * paint. Marks and the selected day change only how cells are drawn. The widget's height is split
 * into seven equal bands: the header plus six week rows. A left click is turned back into a day
 * through the same band arithmetic and passed to onDayClicked.
 */
#include "ui/RecordingCalendar.h"

#include <QMouseEvent>
#include <QPainter>
#include <chrono>

#include "foundation/DateTime.h"

namespace orvanto::ui {
namespace {

const QColor kHeader(122, 150, 223);
constexpr std::array<const char*, 7> kWeekdays = {"S", "M", "T", "W", "T", "F", "S"};

}  // namespace

RecordingCalendar::RecordingCalendar(QWidget* parent) : QWidget(parent) {
  const foundation::DateTime now;
  SetMonth(now.Year(), now.Month());
}

void RecordingCalendar::SetMonth(int year, int month) {
  if (year != year_ || month != month_) {
    // A selection belongs to its month, so setting the same month again keeps it.
    selectedDay_ = 0;
  }
  year_ = year;
  month_ = month;
  LayOutDays();
  update();
}

// The grid follows from the month alone, so it is laid out when the month changes and clicks work
// before the first paint.
void RecordingCalendar::LayOutDays() {
  using namespace std::chrono;
  grid_ = {};
  const year_month_day first{std::chrono::year(year_), std::chrono::month(unsigned(month_)), std::chrono::day(1)};
  // An impossible month such as 13 leaves the grid all zero, so every cell reads as empty.
  if (!first.ok()) {
    return;
  }
  // Example: if the 1st is a Wednesday, skip is 3, so day 1 sits in row 0, column 3 and day 5
  // lands in cell 7, which is row 1, column 0. With 31 days and a skip of 6, the last day is cell
  // 36 (row 5, column 1), so six rows are enough.
  const int skip = int(weekday(sys_days(first)).c_encoding());  // 0 = Sunday
  const int days = foundation::DateTime::DaysInMonth(year_, month_);
  for (int day = 1; day <= days; ++day) {
    const int cell = skip + day - 1;
    grid_[size_t(cell / 7)][size_t(cell % 7)] = day;
  }
}

void RecordingCalendar::ClearMarks() {
  marks_ = {};
  update();
}

void RecordingCalendar::Mark(int day, bool on) {
  // Days outside 1 to 31 are ignored. Nothing is repainted here.
  if (day >= 1 && day <= 31) {
    marks_[size_t(day - 1)] = on;
  }
}

bool RecordingCalendar::IsMarked(int day) const { return day >= 1 && day <= 31 && marks_[size_t(day - 1)]; }

int RecordingCalendar::DayInCell(int row, int column) const {
  return row >= 0 && row < 6 && column >= 0 && column < 7 ? grid_[size_t(row)][size_t(column)] : 0;
}

int RecordingCalendar::DayAt(QPoint point) const {
  // The band height is height()/7, and the header takes the first band, so the row is y/h - 1.
  // Example: height 140 gives h = 20, and y = 25 maps to row 0. A point in the header maps to row
  // -1, and a point in the leftover pixels below row 5 maps to row 6; DayInCell turns both into 0.
  const int w = width() / 7, h = height() / 7;
  if (w <= 0 || h <= 0 || point.x() < 0 || point.y() < 0) {
    return 0;
  }
  return DayInCell(point.y() / h - 1, point.x() / w);
}

void RecordingCalendar::SetSelectedDay(int day) {
  selectedDay_ = day;
  update();
}

void RecordingCalendar::paintEvent(QPaintEvent*) {
  const int w = width() / 7, h = height() / 7;
  QPainter p(this);
  p.fillRect(0, 0, width(), h, kHeader);
  p.fillRect(0, h, width(), height() - h, Qt::white);
  p.setPen(Qt::white);
  for (int column = 0; column < 7; ++column) {
    p.drawText(QRect(column * w, 0, w, h), Qt::AlignCenter, QString::fromLatin1(kWeekdays[size_t(column)]));
  }
  for (int row = 0; row < 6; ++row) {
    for (int column = 0; column < 7; ++column) {
      const int day = DayInCell(row, column);
      if (day != 0) {
        if (day == selectedDay_) {
          p.fillRect(QRect(column * w, (row + 1) * h, w, h), kHeader);
        }
        // Red for a marked day wins over the white text of the selected day.
        p.setPen(IsMarked(day) ? QColor(255, 0, 0) : (day == selectedDay_ ? Qt::white : QColor(0, 0, 0)));
        p.drawText(QRect(column * w, (row + 1) * h, w, h), Qt::AlignCenter, QString::asprintf("%2d", day));
      }
    }
  }
}

void RecordingCalendar::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    return;
  }
  const int day = DayAt(event->position().toPoint());
  if (day != 0 && onDayClicked) {
    onDayClicked(day);
  }
}

}  // namespace orvanto::ui
