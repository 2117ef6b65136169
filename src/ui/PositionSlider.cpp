/*
 * A QSlider that mirrors a PositionSliderModel. FollowModel copies the model's range in without
 * signals, and its position too unless the model says the thumb is held. A left press marks the
 * model as dragging; the release writes the value back and calls the release handler. Wheel turns
 * become 10-second steps passed to a handler instead of moving the slider. Painting draws its own
 * channel and thumb, and the tool tip's times come from the C library's local time.
 */
#include "ui/PositionSlider.h"

#include <QMouseEvent>
#include <QProxyStyle>
#include <QWheelEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyleOptionSlider>
#include <ctime>

namespace orvanto::ui {

namespace {

// The left button sets the thumb where it presses (and holds it there), rather than paging towards it.
class TrackPressStyle final : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returned) const override {
    // Both the left and the middle button jump the thumb to the pressed point.
    if (hint == QStyle::SH_Slider_AbsoluteSetButtons) return Qt::LeftButton | Qt::MiddleButton;
    return QProxyStyle::styleHint(hint, option, widget, returned);
  }
};

}  // namespace

PositionSlider::PositionSlider(viewer::PositionSliderModel& model, QWidget* parent)
    : QSlider(Qt::Horizontal, parent), model_(model) {
  auto* style = new TrackPressStyle;
  // Parented to the slider, so the style is deleted along with it.
  style->setParent(this);
  setStyle(style);
  setTickPosition(QSlider::NoTicks);
  // Without focus, the keyboard cannot move the thumb.
  setFocusPolicy(Qt::NoFocus);
  FollowModel();
}

void PositionSlider::SetThumbColors(QColor normal, QColor pressed) {
  normal_ = normal;
  pressed_ = pressed;
  update();
}

void PositionSlider::SetBaseTime(int64_t seconds) { model_.SetBaseTime(static_cast<int32_t>(seconds)); }

void PositionSlider::SetPosIfIdle(int pos) {
  model_.SetPosIfIdle(pos);
  FollowModel();
}

void PositionSlider::FollowModel() {
  // Blocked so that setRange and setValue emit no valueChanged while the model is being shown.
  const QSignalBlocker blocker(this);
  if (minimum() != model_.Min() || maximum() != model_.Max()) setRange(model_.Min(), model_.Max());
  // The range is set first because setValue clamps to it; while dragging, the thumb stays where
  // the user holds it.
  if (!model_.Dragging() && value() != model_.Pos()) setValue(model_.Pos());
}

QColor PositionSlider::ThumbColor() const {
  const bool held = isSliderDown();
  const QColor chosen = held ? pressed_ : normal_;
  // An invalid colour falls back to the palette.
  if (chosen.isValid()) return chosen;
  return palette().color(held ? QPalette::Highlight : QPalette::Button);
}

QString PositionSlider::TimeOfDayText(int64_t seconds) { return TimeText(seconds, false); }

QString PositionSlider::TimeText(int64_t seconds, bool withDate) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  // If the time cannot be converted, the text is empty.
  if (!localtime_r(&t, &local)) return {};
  char text[80];
  // strftime returns 0 when the text does not fit, which also gives an empty string.
  const size_t length = std::strftime(text, sizeof text, withDate ? "%m-%d %X" : "%X", &local);
  return QString::fromLocal8Bit(text, static_cast<qsizetype>(length));
}

QString PositionSlider::ToolTipText() const {
  // Base time plus position, added in 64 bits.
  return TimeText(int64_t{model_.BaseTime()} + value(), model_.SpansDays());
}

void PositionSlider::mousePressEvent(QMouseEvent* event) {
  // Dragging is set before QSlider moves the thumb, so a FollowModel during the press leaves the
  // thumb alone.
  if (event->button() == Qt::LeftButton) model_.SetDragging(true);
  QSlider::mousePressEvent(event);
}

void PositionSlider::wheelEvent(QWheelEvent* event) {
  // Always accepted, so the wheel never scrolls a parent, even when it is ignored.
  event->accept();
  if (model_.Dragging() || !wheeled_) return;
  const QPoint delta = event->angleDelta();
  // The vertical delta is used if there is one, otherwise the horizontal one.
  wheelEighths_ += delta.y() != 0 ? delta.y() : delta.x();
  // DefaultDeltasPerStep is 120: three events of 40 make one notch, and the handler is told 10
  // seconds; the remainder carries over, and -130 gives -1 notch with -10 kept.
  const int notches = wheelEighths_ / QWheelEvent::DefaultDeltasPerStep;
  wheelEighths_ -= notches * QWheelEvent::DefaultDeltasPerStep;
  if (notches != 0) wheeled_(notches * kWheelStepSeconds);
}

void PositionSlider::mouseReleaseEvent(QMouseEvent* event) {
  // The base class handles the release first, so value() is final before the model takes it.
  QSlider::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton) return;
  model_.SetDragging(false);
  model_.SetPos(value());
  if (released_) released_();
}

void PositionSlider::paintEvent(QPaintEvent*) {
  // No background of our own: the parent's colour shows through around the channel and thumb.
  QStyleOptionSlider option;
  initStyleOption(&option);
  const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
  const QRect thumb = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
  QPainter painter(this);
  // A 4-pixel channel centred on the groove: a grey edge with a light 2-pixel inside.
  const QRect channel(groove.left(), groove.center().y() - 2, groove.width(), 4);
  painter.fillRect(channel, QColor(128, 128, 128));
  painter.fillRect(channel.adjusted(1, 1, -1, -1), QColor(232, 232, 232));
  painter.fillRect(thumb, ThumbColor());
}

}  // namespace orvanto::ui
