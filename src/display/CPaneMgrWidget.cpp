/*
 * Hosts one view widget for each pane of the CPaneMgr model. The constructor picks OpenGL or plain
 * views once. Whenever the client area changes or the model's Arrange runs, each view is moved to
 * its placement or hidden.
 */
#include "display/CPaneMgrWidget.h"

#include <QPainter>

#include "display/CDDrawPane.h"
#include "display/CGDIPane.h"

namespace WIN32_COMMON {

CPaneMgrWidget::CPaneMgrWidget(CPaneMgr& model, bool useDirectDraw, QWidget* parent, OpenGLProbe probe)
    : QFrame(parent), model_(model), useDirectDraw_(useDirectDraw) {
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setLineWidth(1);
  setAttribute(Qt::WA_OpaquePaintEvent);
  if (useDirectDraw_) {
    // Decided before any OpenGL widget exists; failing quietly leaves plain panes.
    useDirectDraw_ = probe ? probe() : OpenGLAvailable();
  }
  for (int i = 0; i < CPaneMgr::kPanes; ++i) {
    CPane& pane = *model_.Pane(i);
    if (useDirectDraw_) {
      views_[static_cast<size_t>(i)] = new CDDrawPane(pane, this);
    } else {
      views_[static_cast<size_t>(i)] = new CGDIPane(pane, this);
    }
  }
  // The observer captures this; the destructor clears it so the model never calls into a destroyed
  // widget.
  model_.SetArrangeObserver([this] { FollowPlacements(); });
}

CPaneMgrWidget::~CPaneMgrWidget() { model_.SetArrangeObserver(nullptr); }

PaneView* CPaneMgrWidget::View(int index) {
  return index >= 0 && index < CPaneMgr::kPanes ? views_[static_cast<size_t>(index)] : nullptr;
}

void CPaneMgrWidget::SetDoubleClickHandler(std::function<void(int)> handler) {
  for (PaneView* view : views_) view->SetDoubleClickHandler(handler);
}

void CPaneMgrWidget::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  FollowClientSize();
}

void CPaneMgrWidget::FollowClientSize() {
  const QRect client = contentsRect();
  model_.SetClientSize(client.width(), client.height());
  FollowPlacements();
}

void CPaneMgrWidget::FollowPlacements() {
  // Placements are relative to the client area, so they are offset by the border: with the 1-pixel
  // line, a pane placed at (0,0) lands at (1,1).
  const QPoint origin = contentsRect().topLeft();
  for (PaneView* view : views_) {
    const CPane::Placement p = view->Model().GetPlacement();
    QWidget& widget = view->Widget();
    if (p.visible && p.width > 0 && p.height > 0) {
      widget.setGeometry(origin.x() + p.x, origin.y() + p.y, p.width, p.height);
      widget.show();
      widget.update();
    } else {
      widget.hide();
    }
  }
}

void CPaneMgrWidget::paintEvent(QPaintEvent* event) {
  {
    QPainter painter(this);
    painter.fillRect(contentsRect(), Qt::black);
  }
  QFrame::paintEvent(event);  // the border
}

}  // namespace WIN32_COMMON
