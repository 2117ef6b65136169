/*
 * Paints button and icon pixmaps with QPainter instead of loading files. ButtonBitmap lays two
 * 30-pixel faces side by side on a dark blue fill, the resting one at x 0 and the lit one at x 30,
 * and draws the id's glyph over each in pale grey or yellow; ids without a case keep only the
 * faces. ApplicationIcon draws a similar key, a 2x2 grid and a forward triangle in a 128-unit
 * space scaled to the asked size.
 */
#include "ui/ButtonBitmaps.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace orvanto::ui {

namespace buttons {

namespace {

constexpr int kSize = 30;

// A rounded dark key with a thin rim; lit keys glow a little at the top.
void DrawFace(QPainter& p, bool lit) {
  QLinearGradient face(0, 0, 0, kSize);
  face.setColorAt(0, lit ? QColor(96, 120, 176) : QColor(70, 76, 92));
  face.setColorAt(0.5, lit ? QColor(44, 64, 120) : QColor(34, 38, 48));
  face.setColorAt(1, lit ? QColor(24, 36, 80) : QColor(18, 20, 26));
  p.setPen(QPen(lit ? QColor(170, 200, 255) : QColor(110, 116, 130), 1));
  p.setBrush(face);
  p.drawRoundedRect(QRectF(0.5, 0.5, kSize - 1, kSize - 1), 5, 5);
}

// Any pointingRight above zero points right; the triangle is 8 units wide from x, spans rows 9 to
// 21, and has its tip at row 15.
QPolygonF Triangle(double x, double pointingRight) {
  const double w = 8;
  return pointingRight > 0 ? QPolygonF({QPointF(x, 9), QPointF(x + w, 15), QPointF(x, 21)})
                           : QPolygonF({QPointF(x + w, 9), QPointF(x, 15), QPointF(x + w, 21)});
}

void DrawGrid(QPainter& p, int n) {
  // Fits n by n cells into a 16-unit square at (7,7): n = 2 has gap 2 and cell (16 - 2) / 2 = 7, n
  // = 3 has gap 1 and cell 14 / 3, about 4.67.
  const double area = 16, left = 7, top = 7, gap = n > 2 ? 1 : 2;
  const double cell = (area - gap * (n - 1)) / n;
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) {
      p.drawRect(QRectF(left + c * (cell + gap), top + r * (cell + gap), cell, cell));
    }
  }
}

void DrawGlyph(QPainter& p, int id) {
  switch (id) {
    case kLayout1x1: DrawGrid(p, 1); break;
    case kLayout2x2: DrawGrid(p, 2); break;
    case kLayout3x3: DrawGrid(p, 3); break;
    case kLayout4x4: DrawGrid(p, 4); break;
    case kPreviousFrame:
      p.drawRect(QRectF(8, 9, 2.5, 12));
      p.drawPolygon(Triangle(12, -1));
      break;
    case kBackward: p.drawPolygon(Triangle(10.5, -1)); break;
    case kForward: p.drawPolygon(Triangle(11.5, 1)); break;
    case kNextFrame:
      p.drawPolygon(Triangle(10, 1));
      p.drawRect(QRectF(19.5, 9, 2.5, 12));
      break;
    case kPause:
      p.drawRect(QRectF(10, 9, 3.5, 12));
      p.drawRect(QRectF(16.5, 9, 3.5, 12));
      break;
    case kStop: p.drawRect(QRectF(10, 10, 10, 10)); break;
    case kOpen:  // an eject mark: a triangle over a bar
      p.drawPolygon(QPolygonF({QPointF(15, 8), QPointF(22, 16), QPointF(8, 16)}));
      p.drawRect(QRectF(8, 19, 14, 3));
      break;
    default: break;
  }
}

}  // namespace

QPixmap ButtonBitmap(int id) {
  // The fill shows only in the corners left outside the rounded faces.
  QPixmap bitmap(2 * kSize, kSize);
  bitmap.fill(QColor(10, 36, 106));
  QPainter p(&bitmap);
  p.setRenderHint(QPainter::Antialiasing);
  for (int lit = 0; lit < 2; ++lit) {
    // save and restore undo the translation and brush before the next half, so the lit face lands
    // at x 30.
    p.save();
    p.translate(lit * kSize, 0);
    DrawFace(p, lit == 1);
    // Glyphs are filled without an outline, taking the brush set next.
    p.setPen(Qt::NoPen);
    p.setBrush(lit ? QColor(255, 236, 120) : QColor(214, 218, 228));
    DrawGlyph(p, id);
    p.restore();
  }
  return bitmap;
}

// The same picture as desktop/orvanto.svg, drawn on a 128-unit square.
QPixmap ApplicationIcon(int size) {
  QPixmap icon(size, size);
  icon.fill(Qt::transparent);
  QPainter p(&icon);
  p.setRenderHint(QPainter::Antialiasing);
  // Scaling keeps every coordinate below in the 128-unit square; size 32 gives a factor of 0.25.
  p.scale(size / 128.0, size / 128.0);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(10, 36, 106));
  p.drawRoundedRect(QRectF(6, 6, 116, 116), 20, 20);
  QLinearGradient face(0, 10, 0, 118);
  face.setColorAt(0, QColor(70, 76, 92));
  face.setColorAt(0.5, QColor(34, 38, 48));
  face.setColorAt(1, QColor(18, 20, 26));
  p.setBrush(face);
  p.setPen(QPen(QColor(110, 116, 130), 3));
  p.drawRoundedRect(QRectF(10, 10, 108, 108), 17, 17);
  QLinearGradient glow(0, 10, 0, 118);
  glow.setColorAt(0, QColor(96, 120, 176, 140));
  glow.setColorAt(0.45, QColor(44, 64, 120, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(glow);
  p.drawRoundedRect(QRectF(10, 10, 108, 108), 17, 17);
  p.setBrush(QColor(214, 218, 228));
  for (const QPointF corner : {QPointF(28, 28), QPointF(67, 28), QPointF(28, 67), QPointF(67, 67)}) {
    p.drawRoundedRect(QRectF(corner, QSizeF(33, 33)), 2, 2);
  }
  p.setBrush(QColor(255, 236, 120));
  p.setPen(QPen(QColor(18, 20, 26), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPolygon(QPolygonF({QPointF(74, 72), QPointF(98, 84), QPointF(74, 96)}));
  return icon;
}

}  // namespace buttons

}  // namespace orvanto::ui
