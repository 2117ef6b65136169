#pragma once
// What both pane widgets share: the pane model they draw, their event labels, the repaint requests
// that arrive from the playback thread, and the double-click report to the grid.

#include <QFont>
#include <QImage>
#include <QRect>
#include <functional>
#include <memory>
#include <vector>

#include "display/PaneModel.h"
#include "ui/PaneText.h"

class QPainter;
class QWidget;

namespace orvanto::ui {

// Arial bold whose character cell is 16 pixels high, as the on-screen texts use.
QFont PaneFont();

// The pane texts with a one-pixel dark outline (the text drawn dark one pixel off in the eight
// directions), which keeps them legible on any picture; the text itself stands where and as it always
// has. Nine passes of text layout cost far more than the picture: each outlined text is drawn once into
// an image and kept while it stays the same (the time changes once a second).
class OutlinedTexts {
 public:
  static constexpr QColor kOutline{0, 0, 0};

  void Draw(QPainter& painter, const PaneTextItem& item, const QFont& font);

 private:
  struct Entry {
    PaneTextItem item;  // the text, its colour and alignment; the rectangle's size
    qreal pixelRatio = 1;
    QImage image;       // one pixel larger than the rectangle on every side
  };
  static QImage Render(const PaneTextItem& item, const QFont& font, qreal pixelRatio);

  std::vector<Entry> entries_;  // the most recently drawn last
};

// Where a picture of width x height is drawn in a pane of paneSize: stretched over the whole pane, or
// at its own shape (field-height pictures at frame height, as snapshots are), as large as fits and
// centred, the rest of the pane black.
QRect PictureRect(int width, int height, QSize paneSize, bool stretch);

class PaneView {
 public:
  PaneView(display::PaneModel& model, QWidget& widget);
  virtual ~PaneView();
  PaneView(const PaneView&) = delete;
  PaneView& operator=(const PaneView&) = delete;

  virtual bool IsOpenGl() const = 0;

  display::PaneModel& Model() { return model_; }
  QWidget& Widget() { return widget_; }
  EventLabels& Labels() { return labels_; }
  void SetDoubleClickHandler(std::function<void(int index)> handler) { doubleClicked_ = std::move(handler); }
  // Off (the default): pictures keep their shape. UI thread.
  void SetStretchPicture(bool on);
  bool StretchesPicture() const { return stretch_; }

 protected:
  // Picture scaled (nearest neighbour) to its PictureRect, separators, then the texts.
  void Paint(QPainter& painter);
  void ReportDoubleClick();

 private:
  struct RedrawLink;
  class RedrawRelay;

  display::PaneModel& model_;
  QWidget& widget_;
  EventLabels labels_;
  QFont font_;
  OutlinedTexts texts_;
  std::shared_ptr<RedrawLink> link_;
  std::function<void(int)> doubleClicked_;
  bool stretch_ = false;
};

}  // namespace orvanto::ui
