#include "ui/DialogUnits.h"

#include <QFontMetrics>
#include <QString>

namespace orvanto::ui {
namespace {

// a × b / c rounded to the nearest integer (halves away from zero), in 64 bits.
int MulDiv(int a, int b, int c) {
  const int64_t product = int64_t(a) * b;
  return int((product >= 0 ? product + c / 2 : product - c / 2) / c);
}

}  // namespace

DialogUnits::DialogUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  const int letters =
      metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  baseX_ = (letters / 26 + 1) / 2;  // the average of the 52 letters, rounded
  baseY_ = metrics.height();
}

int DialogUnits::X(int units) const { return MulDiv(units, baseX_, 4); }

int DialogUnits::Y(int units) const { return MulDiv(units, baseY_, 8); }

QRect DialogUnits::Rect(int x, int y, int width, int height) const {
  const int left = X(x), top = Y(y);
  return {left, top, X(x + width) - left, Y(y + height) - top};
}

}  // namespace orvanto::ui
