/*
 * The OpenGL pane paints the model's picture with QPainter inside paintGL and reports left
 * double-clicks. OpenGLAvailable tests whether a context can be created and made current on an
 * offscreen surface.
 */
#include "display/CDDrawPane.h"

#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPainter>

namespace WIN32_COMMON {

CDDrawPane::CDDrawPane(CPane& model, QWidget* parent) : QOpenGLWidget(parent), PaneView(model, *this) {
  model.SetBitsPerPixel(32);
  hide();
}

void CDDrawPane::paintGL() {
  QPainter painter(this);
  Paint(painter);
}

void CDDrawPane::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) ReportDoubleClick();
}

bool OpenGLAvailable() {
  QOpenGLContext context;
  if (!context.create()) return false;
  QOffscreenSurface surface;
  surface.setFormat(context.format());
  surface.create();
  if (!surface.isValid() || !context.makeCurrent(&surface)) return false;
  // Releases the context; it and the surface are destroyed on return.
  context.doneCurrent();
  return true;
}

}  // namespace WIN32_COMMON
