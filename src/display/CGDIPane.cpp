/*
 * The widget pane paints the model's picture through PaneView's Paint on each paint event and
 * reports left double-clicks.
 */
#include "display/CGDIPane.h"

#include <QMouseEvent>
#include <QPainter>

namespace WIN32_COMMON {

CGDIPane::CGDIPane(CPane& model, QWidget* parent) : QWidget(parent), PaneView(model, *this) {
  setAttribute(Qt::WA_OpaquePaintEvent);  // the paint covers the whole pane
  model.SetBitsPerPixel(32);
  // Stays hidden until the grid's placements show it.
  hide();
}

void CGDIPane::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  Paint(painter);
}

void CGDIPane::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) ReportDoubleClick();
}

}  // namespace WIN32_COMMON
