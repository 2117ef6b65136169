#pragma once
// The position slider: a coloured thumb over the window's own background, a tool tip with the time of
// the pointed position, and the rule that the clock does not move the thumb while the user holds it.
// A press on the track puts the thumb there and holds it, as a press on the thumb does; the release
// seeks. The wheel moves it in steps of 10 seconds. The slider's state lives in the main window's
// PositionSliderModel; this widget shows and edits it.

#include <QColor>
#include <QSlider>
#include <cstdint>
#include <functional>

#include "viewer/PositionSliderModel.h"

namespace orvanto::ui {

class PositionSlider final : public QSlider {
 public:
  PositionSlider(viewer::PositionSliderModel& model, QWidget* parent);

  // Invalid colours mean the style's own (highlight while pressed, button face otherwise).
  void SetThumbColors(QColor normal, QColor pressed);
  void SetBaseTime(int64_t seconds);
  void SetPosIfIdle(int pos);
  // Told when the left button is released over the slider, after the model took the thumb's position
  // (the seek of the main window).
  void SetReleaseHandler(std::function<void()> handler) { released_ = std::move(handler); }
  static constexpr int kWheelStepSeconds = 10;
  // Told of wheel turns, in seconds (10 a notch; away from the person is later).
  void SetWheelHandler(std::function<void(int seconds)> handler) { wheeled_ = std::move(handler); }
  // Shows the model's range and, unless the thumb is held, its position.
  void FollowModel();

  bool Dragging() const { return model_.Dragging(); }
  QColor ThumbColor() const;
  // The local time of base time + position, in the locale's time-of-day form ("%X"), after the month and
  // day ("%m-%d") when the range spans days.
  QString ToolTipText() const;
  static QString TimeOfDayText(int64_t seconds);
  static QString TimeText(int64_t seconds, bool withDate);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  viewer::PositionSliderModel& model_;
  QColor normal_;
  QColor pressed_;
  std::function<void()> released_;
  std::function<void(int)> wheeled_;
  int wheelEighths_ = 0;  // turns short of a notch, carried to the next event
};

}  // namespace orvanto::ui
