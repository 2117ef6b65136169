#pragma once
// The two labels beside the position slider: the local time of the thumb and the local time of the
// range end, in the locale's time-of-day form, after the month and day when the range spans days; the
// full date and time show as their tool tips.

#include <QRect>
#include <cstdint>
#include <optional>

class QLabel;
class QWidget;

namespace orvanto::ui {

class SliderTimeLabels {
 public:
  explicit SliderTimeLabels(QWidget& parent);

  void Place(const QRect& position, const QRect& end);
  // Times in seconds since 1970; nothing: the labels are empty (no recording).
  void Show(std::optional<int64_t> position, std::optional<int64_t> end, bool withDates = false);

  const QLabel& Position() const { return *position_; }
  const QLabel& End() const { return *end_; }

 private:
  QLabel* position_;  // owned by the parent
  QLabel* end_;
};

}  // namespace orvanto::ui
