/*
 * Draws a button from one bitmap that holds two equal images side by side, the normal one on the
 * left and the lit one on the right. ShowsLitImage picks which half is drawn, and entering or
 * leaving the button updates hover_ and repaints.
 */
#include "ui/HoverButton.h"

#include <QPainter>

#include "ui/ButtonBitmaps.h"

namespace orvanto::ui {

HoverButton::HoverButton(QWidget* parent) : QAbstractButton(parent) {
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(Qt::NoFocus);
}

int HoverButton::LoadBitmap(int bitmapId) { return LoadBitmap(buttons::ButtonBitmap(bitmapId)); }

int HoverButton::LoadBitmap(const QPixmap& bitmap) {
  bitmap_ = bitmap;
  // A 64x20 bitmap gives a 32x20 button, with the lit image starting at x 32.
  imageSize_ = QSize(bitmap.width() / 2, bitmap.height());
  resize(imageSize_);
  bitmapLoaded_ = true;
  return 1;
}

void HoverButton::paintEvent(QPaintEvent*) {
  if (!bitmapLoaded_) return;
  QPainter painter(this);
  const int sourceX = ShowsLitImage() ? imageSize_.width() : 0;
  painter.drawPixmap(QPoint(0, 0), bitmap_, QRect(QPoint(sourceX, 0), imageSize_));
}

void HoverButton::enterEvent(QEnterEvent* event) {
  hover_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void HoverButton::leaveEvent(QEvent* event) {
  hover_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

}  // namespace orvanto::ui
