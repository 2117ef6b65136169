/*
 * Lays out the pane models as an N x N page and notifies observers. SetLayout either pages on
 * within the current layout or switches to a new one. Arrange then computes each page cell's
 * rectangle from the client size, marks off-page panes hidden, asks the placed panes to redraw and
 * calls the arrange observer.
 */
#include "display/PaneGrid.h"

namespace orvanto::display {

namespace {

// One axis of the grid: cells of size div n, the remainder split between the outer cells, the first
// getting the smaller half.
struct Axis {
  int cell, before, after;
  // Example: size 101 and n 3 give cell 33 and a remainder of 2, split 1 and 1, so columns start
  // at 0, 34 and 67 with widths 34, 33 and 34.
  Axis(int size, int n) : cell(size / n), before((size - n * (size / n)) / 2), after(size - n * (size / n) - before) {}
  int Start(int i) const { return i * cell + (i > 0 ? before : 0); }
  int Length(int i, int n) const { return cell + (i == 0 ? before : 0) + (i == n - 1 ? after : 0); }
};

}  // namespace

PaneGrid::PaneGrid() {
  for (int i = 0; i < kPanes; ++i) {
    panes_[static_cast<size_t>(i)] = std::make_unique<PaneModel>(i);
    panes_[static_cast<size_t>(i)]->Clear();
  }
}

PaneModel* PaneGrid::Pane(int index) {
  return index >= 0 && index < kPanes ? panes_[static_cast<size_t>(index)].get() : nullptr;
}

void PaneGrid::SetLayout(int n, int first) {
  const int layout = layout_.load();
  if (n == layout && first == firstVisible_.load()) {
    return;
  }
  if (n == layout && first == -1) {
    // Paging steps by a full page and wraps past 15: with n 2 the first pane goes 0, 4, 8, 12 and
    // then back to 0.
    const int next = firstVisible_.load() + n * n;
    firstVisible_.store(next <= 15 ? next : 0);
  } else {
    firstVisible_.store(first == -1 ? 0 : first);
    layout_.store(n);
  }
  // Set on every change, even when only paging, so in that case it equals the current layout.
  previousLayout_.store(layout);
  Arrange(clientWidth_, clientHeight_);
  if (observer_) {
    observer_(layout_.load(), firstVisible_.load());
  }
}

void PaneGrid::SetClientSize(int width, int height) {
  clientWidth_ = width;
  clientHeight_ = height;
  if (width != 0 && height != 0) {
    Arrange(width, height);
  }
}

std::vector<int> PaneGrid::Arrange(int width, int height) {
  const int n = layout_.load();
  if (n < 1 || n > kMaxLayout) {
    return {};
  }
  const Axis columns(width, n);
  const Axis rows(height, n);
  const int first = firstVisible_.load();
  std::vector<int> placed;
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) {
      const int index = first + r * n + c;
      // A page that reaches past the last pane leaves those cells empty.
      if (index >= kPanes) {
        continue;
      }
      PaneModel::Placement p;
      p.visible = true;
      p.topRow = r == 0;
      p.bottomRow = r == n - 1;
      p.leftColumn = c == 0;
      p.rightColumn = c == n - 1;
      p.x = columns.Start(c);
      p.y = rows.Start(r);
      p.width = columns.Length(c, n);
      p.height = rows.Length(r, n);
      panes_[static_cast<size_t>(index)]->SetPlacement(p);
      placed.push_back(index);
    }
  }
  for (int i = 0; i < kPanes; ++i) {
    if (i < first || i >= first + n * n) {
      // Panes off the page keep their last rectangle and only lose visibility.
      PaneModel::Placement hidden = panes_[static_cast<size_t>(i)]->GetPlacement();
      hidden.visible = false;
      panes_[static_cast<size_t>(i)]->SetPlacement(hidden);
    }
  }
  // Redraws are requested only after every placement has been written.
  for (int index : placed) {
    panes_[static_cast<size_t>(index)]->Redraw();
  }
  if (arrangeObserver_) {
    arrangeObserver_();
  }
  return placed;
}

void PaneGrid::ShowPicture(const PictureDescription& description) {
  // Descriptions whose ch is outside 0..97, such as the default -1, are dropped.
  if (PaneModel* pane = Pane(description.ch)) {
    pane->ShowPicture(description);
  }
}

}  // namespace orvanto::display
