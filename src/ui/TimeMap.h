#pragma once
// The time map of the disk dialog: for up to 16 channels, which hours of a day (hour view) or which
// minutes of one hour (minute view) hold recordings, coloured by event. Four channel rows are shown at
// a time (a page). A click selects a column; a double click opens an hour's minutes or chooses a minute;
// a right click goes back to the hours. The map only draws and reports; the dialog fills it.

#include <QColor>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

namespace orvanto::ui {

class TimeMap : public QWidget {
 public:
  enum class View { kHours, kMinutes };
  static constexpr int kNoData = -1;
  static constexpr int kChannels = 16;
  static constexpr int kLabelWidth = 25;  // the channel-number column, pixels

  explicit TimeMap(QWidget* parent = nullptr);

  // Every cell to "no data", hour view, hour 0 and minute 0 selected.
  void Clear();
  // A cell without data takes value; a cell with data is ORed with it (so -1 always gives -1).
  void SetCell(int channel, int hour, int minute, int value);
  int Cell(int channel, int hour, int minute) const;
  // The OR of the channel's minutes of the hour that hold data; -1 when none does.
  int HourValue(int channel, int hour) const;
  // The value column c shows for the channel in the current view.
  int ColumnValue(int channel, int column) const;

  // Rows in use, up to 16 (more is refused: false); back to the first page.
  bool SetChannelCount(int count);
  int ChannelCount() const { return channelCount_; }
  int Page() const { return page_; }
  void PreviousPage();
  void NextPage();

  void SetView(View view) { view_ = view; }
  View CurrentView() const { return view_; }
  int Columns() const { return view_ == View::kHours ? 24 : 60; }
  void SetSelectedHour(int hour) { selectedHour_ = hour; }
  int SelectedHour() const { return selectedHour_; }
  int SelectedMinute() const { return selectedMinute_; }
  // The first column with data of the channels in use, channel by channel; 0 when there is none.
  int FirstColumnWithData() const;

  // Geometry: cell width and height in the current view, and the column under an x coordinate
  // (-1 outside the columns).
  int CellWidth() const;
  int CellHeight() const { return height() / 5; }
  int ColumnAt(int x) const;

  // The colour of a cell value: grey without data, else by its event bits.
  static QColor EventColour(int value);

  // After every paint and click: the selected hour and minute (the time the selection shows).
  std::function<void(int hour, int minute)> onSelectionShown;
  // A minute with data double-clicked in the minute view, with the channel of the row clicked
  // (-1 for the header row or a row beyond the channels in use).
  std::function<void(int hour, int minute, int channel)> onMinuteChosen;
  // A minute where no channel has anything was double-clicked.
  std::function<void(int hour, int minute)> onEmptyMinute;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  int& At(int channel, int hour, int minute);
  bool AnyChannelHasData(int column) const;
  int ChannelOfRow(int y) const;
  void ShowSelection();

  std::vector<int32_t> cells_;
  int channelCount_ = 4;
  int selectedHour_ = 0;
  int selectedMinute_ = 0;
  View view_ = View::kHours;
  int page_ = 0;
};

}  // namespace orvanto::ui
