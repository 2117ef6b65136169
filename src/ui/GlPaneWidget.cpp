/*
 * Hosts PaneView's painting on an OpenGL widget and reports left double clicks to it. It also
 * probes whether an OpenGL context can be created and made current at all.
 */
#include "ui/GlPaneWidget.h"

#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPainter>

namespace orvanto::ui {

GlPaneWidget::GlPaneWidget(display::PaneModel& model, QWidget* parent) : QOpenGLWidget(parent), PaneView(model, *this) {
  model.SetBitsPerPixel(32);
  hide();
}

void GlPaneWidget::paintGL() {
  QPainter painter(this);
  Paint(painter);
}

void GlPaneWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) ReportDoubleClick();
}

bool OpenGLAvailable() {
  QOpenGLContext context;
  if (!context.create()) return false;
  QOffscreenSurface surface;
  surface.setFormat(context.format());
  surface.create();
  // The probe context is released again, and both it and the surface are destroyed on return.
  if (!surface.isValid() || !context.makeCurrent(&surface)) return false;
  context.doneCurrent();
  return true;
}

}  // namespace orvanto::ui
