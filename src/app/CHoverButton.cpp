/*
 * A borderless button drawn from one bitmap holding two images side by side: the left half
 * normally, the right half whenever ShowsLitImage() holds; entering and leaving track hover_ and
 * repaint, and the button never takes focus.
 */
#include "app/CHoverButton.h"

#include <QPainter>

#include "app/ButtonBitmaps.h"

CHoverButton::CHoverButton(QWidget* parent) : QAbstractButton(parent) {
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(Qt::NoFocus);
}

int CHoverButton::LoadBitmap(int bitmapId) { return LoadBitmap(buttons::ButtonBitmap(bitmapId)); }

int CHoverButton::LoadBitmap(const QPixmap& bitmap) {
  bitmap_ = bitmap;
  // Each image is half the bitmap's width: a 40×20 bitmap gives a 20×20 button, and paintEvent
  // copies from x 0 or x 20.
  imageSize_ = QSize(bitmap.width() / 2, bitmap.height());
  resize(imageSize_);
  bitmapLoaded_ = true;
  return 1;
}

void CHoverButton::paintEvent(QPaintEvent*) {
  if (!bitmapLoaded_) return;
  QPainter painter(this);
  const int sourceX = ShowsLitImage() ? imageSize_.width() : 0;
  painter.drawPixmap(QPoint(0, 0), bitmap_, QRect(QPoint(sourceX, 0), imageSize_));
}

void CHoverButton::enterEvent(QEnterEvent* event) {
  hover_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void CHoverButton::leaveEvent(QEvent* event) {
  hover_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}
