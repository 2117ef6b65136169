#pragma once
// The bitmaps of the transport and layout buttons, drawn here rather than loaded: each is 60 x 30, the
// button at rest on the left and the same button lit (pointed at or pressed) on the right.

#include <QPixmap>

namespace orvanto::ui {

namespace buttons {

enum BitmapId : int {
  kLayout1x1 = 131,
  kLayout2x2 = 132,
  kPreviousFrame = 133,
  kBackward = 134,
  kPause = 135,
  kForward = 136,
  kNextFrame = 137,
  kOpen = 138,
  kStop = 139,
  kLayout3x3 = 140,
  kLayout4x4 = 141,
};

// The two-image bitmap of `id`; a plain pair of blank faces for an id without a glyph.
QPixmap ButtonBitmap(int id);

// The application icon: a key of the transport row showing the pane grid and a lit forward mark (the
// picture of desktop/orvanto.svg).
QPixmap ApplicationIcon(int size);

}  // namespace buttons

}  // namespace orvanto::ui
