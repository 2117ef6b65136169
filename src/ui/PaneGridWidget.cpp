/*
 * Builds one pane widget per model pane, all OpenGL or all raster, and keeps their geometry in
 * step with the model's placements. A resize hands the inner client size to the model and then
 * moves each view to its placement, offset by the border. The model's arrange observer runs the
 * same placement step, so the destructor has to clear it. A centred label over the panes carries
 * the hint text.
 */
#include "ui/PaneGridWidget.h"

#include <QPainter>

#include "ui/GlPaneWidget.h"
#include "ui/RasterPaneWidget.h"

namespace orvanto::ui {

PaneGridWidget::PaneGridWidget(display::PaneGrid& model, bool openGlPanes, QWidget* parent, OpenGLProbe probe)
    : QFrame(parent), model_(model), openGlPanes_(openGlPanes) {
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setLineWidth(1);
  setAttribute(Qt::WA_OpaquePaintEvent);
  if (openGlPanes_) {
    // Decided before any OpenGL widget exists; failing quietly leaves plain panes.
    openGlPanes_ = probe ? probe() : OpenGLAvailable();
  }
  // Every index from 0 to kPanes - 1 gets a view, so View and the loops below never meet a null
  // entry.
  for (int i = 0; i < display::PaneGrid::kPanes; ++i) {
    display::PaneModel& pane = *model_.Pane(i);
    if (openGlPanes_) {
      views_[static_cast<size_t>(i)] = new GlPaneWidget(pane, this);
    } else {
      views_[static_cast<size_t>(i)] = new RasterPaneWidget(pane, this);
    }
  }
  // The observer captures this, which is why the destructor resets it.
  model_.SetArrangeObserver([this] { FollowPlacements(); });
  // A black box around the line hides the separators it lies across.
  hint_ = new QLabel(this);
  hint_->setAlignment(Qt::AlignCenter);
  hint_->setContentsMargins(12, 6, 12, 6);
  hint_->setAutoFillBackground(true);
  hint_->setAttribute(Qt::WA_TransparentForMouseEvents);  // clicks reach the panes below
  QPalette palette = hint_->palette();
  palette.setColor(QPalette::WindowText, QColor(200, 204, 216));
  palette.setColor(QPalette::Window, Qt::black);
  hint_->setPalette(palette);
  hint_->hide();
}

void PaneGridWidget::SetHint(const QString& text) {
  hint_->setText(text);
  PlaceHint();
}

void PaneGridWidget::ShowHint(bool on) {
  hint_->setVisible(on);
  if (on) hint_->raise();
}

// The label's size follows its text, so both SetHint and a resize centre it again on the area
// inside the border.
void PaneGridWidget::PlaceHint() {
  QRect box(QPoint(), hint_->sizeHint());
  box.moveCenter(contentsRect().center());
  hint_->setGeometry(box);
}

// Clears the observer so the model no longer calls into a destroyed widget.
PaneGridWidget::~PaneGridWidget() { model_.SetArrangeObserver(nullptr); }

PaneView* PaneGridWidget::View(int index) {
  // An index outside 0..kPanes - 1 gives nullptr rather than indexing past the array.
  return index >= 0 && index < display::PaneGrid::kPanes ? views_[static_cast<size_t>(index)] : nullptr;
}

void PaneGridWidget::SetDoubleClickHandler(std::function<void(int)> handler) {
  for (PaneView* view : views_) view->SetDoubleClickHandler(handler);
}

void PaneGridWidget::SetStretchPictures(bool on) {
  for (PaneView* view : views_) view->SetStretchPicture(on);
}

void PaneGridWidget::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  FollowClientSize();
  PlaceHint();
}

void PaneGridWidget::FollowClientSize() {
  const QRect client = contentsRect();
  model_.SetClientSize(client.width(), client.height());
  FollowPlacements();
}

void PaneGridWidget::FollowPlacements() {
  // Placements are relative to the area inside the 1-pixel box, so a placement at x = 0 lands at
  // widget x = 1.
  const QPoint origin = contentsRect().topLeft();
  for (PaneView* view : views_) {
    const display::PaneModel::Placement p = view->Model().GetPlacement();
    QWidget& widget = view->Widget();
    // A visible pane of zero width or height is hidden rather than given an empty geometry.
    if (p.visible && p.width > 0 && p.height > 0) {
      widget.setGeometry(origin.x() + p.x, origin.y() + p.y, p.width, p.height);
      widget.show();
      widget.update();
    } else {
      widget.hide();
    }
  }
}

void PaneGridWidget::paintEvent(QPaintEvent* event) {
  {
    QPainter painter(this);
    painter.fillRect(contentsRect(), Qt::black);
  }
  QFrame::paintEvent(event);  // the border
}

}  // namespace orvanto::ui
