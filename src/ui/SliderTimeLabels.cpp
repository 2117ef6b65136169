/*
 * Creates the two slider time labels as children of the given widget, which owns them. Place sets
 * their geometry, and Show sets the text and tool tip of each from an optional time in seconds. An
 * empty optional blanks both the text and the tool tip.
 */
#include "ui/SliderTimeLabels.h"

#include <QLabel>

#include "ui/PaneText.h"
#include "ui/PositionSlider.h"

namespace orvanto::ui {

namespace {

QLabel* MakeLabel(QWidget& parent, Qt::Alignment alignment) {
  auto* label = new QLabel(&parent);
  // Whatever horizontal alignment is given, the text is also centred vertically.
  label->setAlignment(alignment | Qt::AlignVCenter);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, QColor(224, 228, 240));
  label->setPalette(palette);
  return label;
}

void Show(QLabel& label, std::optional<int64_t> seconds, bool withDate) {
  label.setText(seconds ? PositionSlider::TimeText(*seconds, withDate) : QString());
  label.setToolTip(seconds ? LocalDateTimeText(static_cast<int32_t>(*seconds)) : QString());
}

}  // namespace

SliderTimeLabels::SliderTimeLabels(QWidget& parent)
    : position_(MakeLabel(parent, Qt::AlignLeft)), end_(MakeLabel(parent, Qt::AlignRight)) {}

void SliderTimeLabels::Place(const QRect& position, const QRect& end) {
  position_->setGeometry(position);
  end_->setGeometry(end);
}

void SliderTimeLabels::Show(std::optional<int64_t> position, std::optional<int64_t> end, bool withDates) {
  // The qualification selects the file-local helper; unqualified, the name would find this member
  // function first.
  ui::Show(*position_, position, withDates);
  ui::Show(*end_, end, withDates);
}

}  // namespace orvanto::ui
