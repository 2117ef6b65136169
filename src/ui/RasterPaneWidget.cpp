/*
 * Raster pane widget: each paint runs the shared PaneView painting on a QPainter, and a left
 * double-click reports the pane's index.
 */
#include "ui/RasterPaneWidget.h"

#include <QMouseEvent>
#include <QPainter>

namespace orvanto::ui {

RasterPaneWidget::RasterPaneWidget(display::PaneModel& model, QWidget* parent) : QWidget(parent), PaneView(model, *this) {
  setAttribute(Qt::WA_OpaquePaintEvent);  // the paint covers the whole pane
  // 32 bits per pixel, so Paint reads pictures as RGB32.
  model.SetBitsPerPixel(32);
  hide();
}

void RasterPaneWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  Paint(painter);
}

void RasterPaneWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) ReportDoubleClick();
}

}  // namespace orvanto::ui
