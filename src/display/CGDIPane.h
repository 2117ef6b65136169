#pragma once
// The plain pane: paints its model's picture with QPainter, scaled without smoothing.

#include <QWidget>

#include "display/PaneView.h"

namespace WIN32_COMMON {

class CGDIPane final : public QWidget, public PaneView {
 public:
  CGDIPane(CPane& model, QWidget* parent);

  bool IsGdi() const override { return true; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};

}  // namespace WIN32_COMMON
