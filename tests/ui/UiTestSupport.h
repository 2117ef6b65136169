#pragma once
// Qt on its offscreen platform for the widget tests, and small pixel helpers for grabbed widgets.

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <cstdlib>
#include <functional>

namespace orvanto::ui_test {

inline void EnsureQtApplication() {
  static int argc = 1;
  static char name[] = "orvanto-ui-tests";
  static char* argv[] = {name, nullptr};
  if (QApplication::instance()) return;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  new QApplication(argc, argv);  // lives as long as the test process
}

// For test fixtures with widget members: put it first.
struct QtStarted {
  QtStarted() { EnsureQtApplication(); }
};

// The widget as it paints itself, one 32-bit pixel per widget pixel.
inline QImage Painted(QWidget& widget) {
  return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// How many pixels of the rectangle satisfy the test.
inline int CountPixels(const QImage& image, const QRect& rect, const std::function<bool(const QColor&)>& test) {
  int count = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    for (int x = rect.left(); x <= rect.right(); ++x) {
      count += test(image.pixelColor(x, y)) ? 1 : 0;
    }
  }
  return count;
}

}  // namespace orvanto::ui_test
