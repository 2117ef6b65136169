#pragma once
// The main window: the pane grid over the main-window model, the position slider with its time labels,
// the transport and layout buttons with their tool tips, the popup menus and their update rules, the
// keys, the recent files and dropped files. What the commands do is the model's; this window turns
// clicks and keys into them and shows the model's state afterwards.
//
// The window can be resized, maximised and made full screen; 825 x 685 is its default and smallest
// size (MainWindowLayout). It has no menu bar, tool bar or status bar: its central widget, which holds
// the controls, is the whole window. Escape and Enter never close it.

#include <QMainWindow>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/DiskDialog.h"
#include "settings/AppSettings.h"
#include "ui/KeyBindings.h"
#include "ui/MainWindowLayout.h"
#include "ui/PaneGridWidget.h"
#include "playback/DiskBrowser.h"
#include "viewer/ViewerSession.h"

class QMenu;

namespace orvanto::ui {

class FileDrop;
class HoverButton;
class PositionSlider;
class RecentFiles;
class ViewerProfile;
class SliderTimeLabels;
class ToolTip;

class MainWindow final : public QMainWindow {
 public:
  static constexpr int kWidth = MainWindowLayout::kWidth;
  static constexpr int kHeight = MainWindowLayout::kHeight;
  static constexpr int kFrameLeft = MainWindowLayout::kFrameLeft;
  // The line the empty grid shows until a recording is open.
  static constexpr const char* kOpenHint = "Open a recording: right-click \u2192 Open, drop a file here, or Ctrl+O";

  struct Options {
    // The viewer's: the documents folder Qt knows, snapshots scaled with QImage.
    viewer::ViewerSession::Options model = ViewerModelOptions();
    PaneGridWidget::OpenGLProbe probe;  // null: try OpenGL for real
    // The drive table of the disk dialog: these images first, then the block devices of sysBlock.
    std::vector<std::string> diskImages;
    std::string sysBlock = "/sys/block";
    playback::TimeZoneFiles zones;
  };

  static viewer::ViewerSession::Options ViewerModelOptions();

  MainWindow(platform::TaskQueue& tasks, platform::Ui& ui, settings::AppSettings& settings, ViewerProfile& profile,
              Options options);
  ~MainWindow() override;

  // A button, key or menu command, then the widgets follow the model.
  void OnCommand(viewer::Command command);
  // The "&File" steps after the dialog with a known path (a file named on the command line, dropped on
  // the window or chosen from the recent files). An opened file goes to the top of the recent files.
  void OpenFile(const std::string& path);

  // The popup of the context menu as it would show now (layout submenu rebuilt, update rules applied).
  QMenu& PrepareContextMenu();
  // The update rules for the items of `menu` and its submenus: enabling and check marks.
  void UpdateMenu(QMenu& menu);
  QMenu& PopupMenu() { return *popup_; }
  QMenu& OpenMenu() { return *openMenu_; }
  // The "&Open" submenu of the popup menu.
  QMenu& OpenSubmenu() { return *openSubmenu_; }

  viewer::ViewerSession& Model();
  PaneGridWidget& PaneGrid() { return *grid_; }
  PositionSlider& Slider() { return *slider_; }
  const SliderTimeLabels& TimeLabels() const { return *timeLabels_; }
  HoverButton* Button(viewer::Command command);
  ToolTip& ToolTips() { return *toolTip_; }
  const KeyBindings& Keys() const { return keys_; }
  RecentFiles& Recent() { return *recent_; }
  // Shows the model's state: slider range, position and times, the 3x3 and 4x4 buttons, the title and the
  // hint of the empty grid.
  void FollowModel();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateButtons();
  void CreateMenus();
  void AddToolTips();
  void LocalizeMenu();
  void ShowOpenMenu();
  void DiskCommand();
  void ShowBackupDialog(DiskDialog& disk);
  void ToggleOpenGlPanes();
  void ToggleRepairIndexes();
  void ToggleStretchPictures();
  void ShowAbout();
  void ChooseFile();
  void FollowRecentFiles(QMenu& menu);
  void FollowTimeLabels();
  void PlaceControls();
  // The keys (MainWindowKeys.cpp).
  void BindKeys();
  void ToggleFullScreen();
  void LeaveFullScreenOrZoom();
  void ShowEvidenceDialog();

  platform::TaskQueue& tasks_;
  settings::AppSettings& settings_;
  ViewerProfile& profile_;
  platform::Ui& ui_;
  const Options options_;
  DiskDialog::Memory diskMemory_;  // the disk dialog opens where it was left
  std::unique_ptr<viewer::ViewerSession> model_;
  PaneGridWidget* grid_ = nullptr;
  PositionSlider* slider_ = nullptr;
  std::unique_ptr<SliderTimeLabels> timeLabels_;
  std::map<viewer::Command, HoverButton*> buttons_;
  ToolTip* toolTip_ = nullptr;
  KeyBindings keys_;
  std::unique_ptr<RecentFiles> recent_;
  FileDrop* drop_ = nullptr;
  std::unique_ptr<QMenu> popup_;
  std::unique_ptr<QMenu> openMenu_;
  QMenu* openSubmenu_ = nullptr;
  QMenu* saveSubmenu_ = nullptr;
  QMenu* layoutMenu_ = nullptr;
};

}  // namespace orvanto::ui
