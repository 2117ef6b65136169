#pragma once
// The pane grid's window: holds a widget for each of the model's 98 panes, moves them where the model's
// Arrange placed them, and reports double-clicks. The panes are all OpenGL panes when the screen type
// asks for them and an OpenGL context can be made, otherwise all plain panes.

#include <QFrame>
#include <array>
#include <functional>
#include <memory>

#include "display/CPaneMgr.h"
#include "display/PaneView.h"

namespace WIN32_COMMON {

class CPaneMgrWidget final : public QFrame {
 public:
  using OpenGLProbe = std::function<bool()>;

  CPaneMgrWidget(CPaneMgr& model, bool useDirectDraw, QWidget* parent, OpenGLProbe probe = nullptr);
  ~CPaneMgrWidget() override;

  bool UsesDirectDraw() const { return useDirectDraw_; }
  PaneView* View(int index);
  // Told of a double-clicked pane's index (the message 0x2797 of the main window).
  void SetDoubleClickHandler(std::function<void(int index)> handler);
  // Gives the model the client area inside the border (also before the grid is first shown).
  void FollowClientSize();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void FollowPlacements();

  CPaneMgr& model_;
  bool useDirectDraw_;
  std::array<PaneView*, CPaneMgr::kPanes> views_{};  // owned as child widgets
};

}  // namespace WIN32_COMMON
