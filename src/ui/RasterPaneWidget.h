#pragma once
// The plain pane: paints its model's picture with QPainter, scaled without smoothing.

#include <QWidget>

#include "ui/PaneView.h"

namespace orvanto::ui {

class RasterPaneWidget final : public QWidget, public PaneView {
 public:
  RasterPaneWidget(display::PaneModel& model, QWidget* parent);

  bool IsOpenGl() const override { return false; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};

}  // namespace orvanto::ui
