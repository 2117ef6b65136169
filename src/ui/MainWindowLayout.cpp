#include "ui/MainWindowLayout.h"

#include <algorithm>

#include "viewer/ViewerSession.h"
#include "ui/ButtonBitmaps.h"

namespace orvanto::ui {

namespace {

using M = viewer::ViewerSession;  // the pane grid's size

constexpr int kSliderY = 615;
constexpr int kButtonY = 645;
// Buttons left of this stay with the left edge; the others go with the right edge.
constexpr int kMiddle = MainWindowLayout::kWidth / 2;

constexpr ButtonPlace kButtons[] = {
    {viewer::Command::kOpen, 10, 10, buttons::kOpen, "Open"},
    {viewer::Command::kLayout1, 50, 50, buttons::kLayout1x1, "Layout 1x1"},
    {viewer::Command::kLayout2, 90, 90, buttons::kLayout2x2, "Layout 2x2"},
    {viewer::Command::kLayout3, 130, 130, buttons::kLayout3x3, "Layout 3x3"},
    {viewer::Command::kLayout4, 170, 170, buttons::kLayout4x4, "Layout 4x4"},
    {viewer::Command::kStepBackward, 580, 580, buttons::kPreviousFrame, "Previous Frame"},
    {viewer::Command::kBackward, 620, 620, buttons::kBackward, "Backward"},
    {viewer::Command::kStop, 660, -1, buttons::kStop, "Stop"},
    {viewer::Command::kPause, 700, 660, buttons::kPause, "Pause"},
    {viewer::Command::kForward, 740, 700, buttons::kForward, "Forward"},
    {viewer::Command::kStepForward, 780, 740, buttons::kNextFrame, "Next Frame"},
};

}  // namespace

std::span<const ButtonPlace> MainWindowLayout::Buttons() { return kButtons; }

// A window smaller than the default (full screen on a small screen) shrinks the grid and the slider.
MainWindowPlaces MainWindowLayout::Place(QSize client, bool restricted) {
  const int dw = client.width() - kWidth;
  const int dh = client.height() - kHeight;
  MainWindowPlaces places;
  places.grid = QRect(kFrameLeft, 5, std::max(M::kClientWidth + dw, 0), std::max(M::kClientHeight + dh, 0));
  places.slider = QRect(10, kSliderY + dh, std::max(600 + dw, 0), 20);
  places.positionLabel = QRect(616 + dw, kSliderY + dh, 92, 20);
  places.endLabel = QRect(712 + dw, kSliderY + dh, 98, 20);
  for (const ButtonPlace& button : kButtons) {
    const int x = restricted ? button.restrictedX : button.x;
    if (x >= 0) {
      places.buttons.emplace_back(button.command, QRect(x < kMiddle ? x : x + dw, kButtonY + dh, 30, 30));
    }
  }
  return places;
}

}  // namespace orvanto::ui
