#pragma once
// The accelerated pane: an OpenGL widget that composes picture and texts in its own framebuffer.
// Made only after OpenGLAvailable() said yes: a shown QOpenGLWidget without a context ends the process.

#include <QOpenGLWidget>

#include "ui/PaneView.h"

namespace orvanto::ui {

class GlPaneWidget final : public QOpenGLWidget, public PaneView {
 public:
  GlPaneWidget(display::PaneModel& model, QWidget* parent);

  bool IsOpenGl() const override { return true; }

 protected:
  void paintGL() override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// Whether an OpenGL context can be made current on this display (tried on an offscreen surface).
bool OpenGLAvailable();

}  // namespace orvanto::ui
