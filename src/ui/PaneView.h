#pragma once
// What both pane widgets share: the pane model they draw, their event labels, the repaint requests
// that arrive from the playback thread, and the double-click report to the grid.

#include <QFont>
#include <functional>
#include <memory>

#include "display/PaneModel.h"
#include "ui/PaneText.h"

class QPainter;
class QWidget;

namespace orvanto::ui {

class PaneView {
 public:
  PaneView(display::PaneModel& model, QWidget& widget);
  virtual ~PaneView();
  PaneView(const PaneView&) = delete;
  PaneView& operator=(const PaneView&) = delete;

  virtual bool IsGdi() const = 0;
  bool IsDirectDraw() const { return !IsGdi(); }

  display::PaneModel& Model() { return model_; }
  QWidget& Widget() { return widget_; }
  EventLabels& Labels() { return labels_; }
  void SetDoubleClickHandler(std::function<void(int index)> handler) { doubleClicked_ = std::move(handler); }

 protected:
  // Picture scaled to the whole pane (nearest neighbour), separators, then the texts.
  void Paint(QPainter& painter);
  void ReportDoubleClick();

 private:
  struct RedrawLink;
  class RedrawRelay;

  display::PaneModel& model_;
  QWidget& widget_;
  EventLabels labels_;
  QFont font_;
  std::shared_ptr<RedrawLink> link_;
  std::function<void(int)> doubleClicked_;
};

// Arial bold whose character cell is 16 pixels high, as the on-screen texts use.
QFont PaneFont();

// The colour of the outline around the on-screen texts.
inline constexpr QColor kOutlineColor{0, 0, 0};
// A pane text with its outline.
void DrawOutlinedText(QPainter& painter, const PaneTextItem& item);

}  // namespace orvanto::ui
