#pragma once
// The month calendar of the disk dialog: weekday letters over six week rows, the days with recordings
// in red. A click on a day reports it; the dialog decides whether the day holds anything.

#include <QWidget>
#include <array>
#include <functional>

namespace orvanto::ui {

class RecordingCalendar : public QWidget {
 public:
  explicit RecordingCalendar(QWidget* parent = nullptr);  // the current month, no marks

  void SetMonth(int year, int month);
  int Year() const { return year_; }
  int Month() const { return month_; }

  void ClearMarks();
  void Mark(int day, bool on);  // the caller redraws
  bool IsMarked(int day) const;
  // The day chosen in the dialog, drawn highlighted (0: none).
  void SetSelectedDay(int day);
  int SelectedDay() const { return selectedDay_; }

  // The day number shown in a week row (0 … 5) and column (0 Sunday … 6); 0 for an empty cell.
  int DayInCell(int row, int column) const;
  // The day under a point of the widget; 0 for the header, an empty cell or outside the grid.
  int DayAt(QPoint point) const;

  std::function<void(int day)> onDayClicked;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void LayOutDays();

  int year_;
  int month_;
  int selectedDay_ = 0;
  std::array<bool, 31> marks_{};
  std::array<std::array<int, 7>, 6> grid_{};
};

}  // namespace orvanto::ui
