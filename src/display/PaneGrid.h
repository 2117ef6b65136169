#pragma once
// The model of the pane grid: 98 panes, of which a page of N x N (first .. first + N² - 1) is shown.
// Layout changes are told to an observer (the main window).

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "display/PaneModel.h"

namespace orvanto::display {

class PaneGrid {
 public:
  static constexpr int kPanes = 98;
  static constexpr int kMaxLayout = 8;

  // Called after every layout change with the new layout and first visible pane.
  using LayoutObserver = std::function<void(int layout, int firstVisiblePane)>;

  PaneGrid();
  PaneGrid(const PaneGrid&) = delete;
  PaneGrid& operator=(const PaneGrid&) = delete;

  PaneModel* Pane(int index);  // null outside 0..97
  int Layout() const { return layout_.load(); }
  int FirstVisiblePane() const { return firstVisible_.load(); }
  int PreviousLayout() const { return previousLayout_.load(); }

  // first -1 pages on when n is the current layout (back to 0 past pane 15).
  void SetLayout(int n, int first);
  void SetSourceLayout(int n) { previousLayout_.store(n); }
  void SetLayoutObserver(LayoutObserver observer) { observer_ = std::move(observer); }
  // Called at the end of every Arrange (UI thread), so that pane windows can follow the placements.
  void SetArrangeObserver(std::function<void()> observer) { arrangeObserver_ = std::move(observer); }

  // Places the visible page in a client area of width x height (layouts 1..8; others leave the panes
  // as they are) and returns the placed panes in page order. Every placed pane is asked to redraw.
  std::vector<int> Arrange(int width, int height);
  void SetClientSize(int width, int height);

  // Hands the description to the pane of its channel.
  void ShowPicture(const PictureDescription& description);

  int ChannelCount() const { return channelCount_.load(); }
  void SetChannelCount(int count) { channelCount_.store(count); }

 private:
  std::array<std::unique_ptr<PaneModel>, kPanes> panes_;
  std::atomic<int> firstVisible_{0};
  std::atomic<int> previousLayout_{4};
  std::atomic<int> layout_{4};
  std::atomic<int> channelCount_{4};
  int clientWidth_ = 0;
  int clientHeight_ = 0;
  LayoutObserver observer_;
  std::function<void()> arrangeObserver_;
};

}  // namespace orvanto::display
