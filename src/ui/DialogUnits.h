#pragma once
// Dialog units to pixels, the rule dialog templates are laid out by: a horizontal unit is a quarter of
// the font's average letter width, a vertical unit an eighth of its height. A rectangle keeps its
// template proportions whatever font the dialog is shown in.

#include <QFont>
#include <QRect>
#include <QSize>

namespace orvanto::ui {

class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font);

  int X(int units) const;
  int Y(int units) const;
  // A template rectangle (x, y, width, height) in pixels; its right and bottom edges are mapped, not its
  // size, so that neighbours meet as they do in the template.
  QRect Rect(int x, int y, int width, int height) const;
  QSize Size(int width, int height) const { return {X(width), Y(height)}; }

 private:
  int baseX_;
  int baseY_;
};

}  // namespace orvanto::ui
