#pragma once
// Where the main window's controls stand for a given client size. At 825 x 685, the default and the
// smallest size, every control stands where it always has, the buttons 10 pixels above the bottom edge
// (no empty band under them). A larger window gives the room to the pane grid; the slider stretches with
// the width; the open and layout buttons keep to the left edge, the transport buttons and the time labels
// to the right edge, all of them to the bottom edge.

#include <QRect>
#include <QSize>
#include <span>
#include <vector>

#include "viewer/CommandTable.h"

namespace orvanto::ui {

// One button of the transport and layout row: where it stands at the default size, its bitmap and its
// tool tip text.
struct ButtonPlace {
  viewer::Command command;
  int x;
  int restrictedX;  // -1: not laid out for the restricted product type
  int bitmap;
  const char* toolTip;
};

struct MainWindowPlaces {
  QRect grid;
  QRect slider;
  QRect positionLabel;  // the local time of the thumb, right of the slider
  QRect endLabel;       // the local time of the range end, at the right edge
  std::vector<std::pair<viewer::Command, QRect>> buttons;  // a button the layout skips is absent
};

class MainWindowLayout {
 public:
  static constexpr int kWidth = 825;
  static constexpr int kHeight = 685;
  static constexpr int kFrameLeft = 11;  // the pane grid's left edge: 7 dialog units of the 8-point font

  static std::span<const ButtonPlace> Buttons();
  static MainWindowPlaces Place(QSize client, bool restricted);
};

}  // namespace orvanto::ui
