#pragma once
// The pane grid's window: holds a widget for each of the model's 98 panes, moves them where the model's
// Arrange placed them, and reports double-clicks. The panes are all OpenGL panes when the screen type
// asks for them and an OpenGL context can be made, otherwise all plain panes.

#include <QFrame>
#include <QLabel>
#include <array>
#include <functional>
#include <memory>

#include "display/PaneGrid.h"
#include "ui/PaneView.h"

namespace orvanto::ui {

class PaneGridWidget final : public QFrame {
 public:
  using OpenGLProbe = std::function<bool()>;

  PaneGridWidget(display::PaneGrid& model, bool openGlPanes, QWidget* parent, OpenGLProbe probe = nullptr);
  ~PaneGridWidget() override;

  bool UsesOpenGlPanes() const { return openGlPanes_; }
  PaneView* View(int index);
  // Told of a double-clicked pane's index.
  void SetDoubleClickHandler(std::function<void(int index)> handler);
  // Every pane stretches its picture over the whole pane, or (off) keeps the picture's shape.
  void SetStretchPictures(bool on);
  // Gives the model the client area inside the border (also before the grid is first shown).
  void FollowClientSize();
  // One line over the middle of the grid, for an empty grid (shown by ShowHint).
  void SetHint(const QString& text);
  void ShowHint(bool on);
  const QLabel& Hint() const { return *hint_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void FollowPlacements();
  void PlaceHint();

  display::PaneGrid& model_;
  bool openGlPanes_;
  std::array<PaneView*, display::PaneGrid::kPanes> views_{};  // owned as child widgets
  QLabel* hint_ = nullptr;                                    // a child widget over the panes
};

}  // namespace orvanto::ui
