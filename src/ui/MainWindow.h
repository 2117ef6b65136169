#pragma once
// The main window: the pane grid over the main-window model, the position slider, the transport and
// layout buttons with their tool tips, the popup menus and their update rules. What the commands do
// is the model's; this window turns clicks into them and shows the model's state afterwards.

#include <QDialog>
#include <map>
#include <memory>
#include <string>

#include "settings/AppSettings.h"
#include "ui/PaneGridWidget.h"
#include "playback/MainWindowModel.h"

class QMenu;
class QSlider;

namespace orvanto::ui {

class HoverButton;
class PositionSlider;
class ScreenTypeProfile;
class ToolTip;

class MainWindow final : public QDialog {
 public:
  // Command and control ids beyond the model's.
  enum Id : int {
    kOpenButton = 1001,
    kFrameControl = 1000,
    kPositionSlider = 1009,
    kSecondTrackbar = 1010,
    kExitCommand = 32773,
    kBmpCommand = 32775,
    kAviCommand = 32776,
    kLayout1Command = 32778,
    kLayout2Command = 32779,
    kLayout3Command = 32781,
    kLayout4Command = 32782,
    kSetupCommand = 32784,
    kDiskCommand = 32787,
    kDirectDrawCommand = 32808,
    kEvidenceCommand = 32900,
  };
  static constexpr int kWidth = 825;
  static constexpr int kHeight = 715;
  static constexpr int kFrameLeft = 11;  // the frame control's left edge: 7 dialog units of the 8-point font

  struct Options {
    playback::MainWindowModel::Options model;
    std::string vehiclePath = "./vehicle.dll";
    PaneGridWidget::OpenGLProbe probe;  // null: try OpenGL for real
  };

  MainWindow(platform::TaskQueue& tasks, platform::Ui& ui, settings::AppSettings& settings, ScreenTypeProfile& profile,
              Options options);
  ~MainWindow() override;

  // A button or menu command, then the widgets follow the model.
  void OnCommand(int id);
  // The "&File" steps after the dialog with a known path (a file named on the command line).
  void OpenFile(const std::string& path);

  // The popup of the context menu as it would show now (layout submenu rebuilt, update rules applied).
  QMenu& PrepareContextMenu();
  // The update rules for the items of `menu` and its submenus: enabling and check marks.
  void UpdateMenu(QMenu& menu);
  QMenu& PopupMenu() { return *popup_; }
  QMenu& OpenMenu() { return *openMenu_; }

  playback::MainWindowModel& Model();
  PaneGridWidget& PaneGrid() { return *grid_; }
  PositionSlider& Slider() { return *slider_; }
  HoverButton* Button(int id);
  ToolTip& ToolTips() { return *toolTip_; }
  // Shows the model's state: slider range and position, buttons 1012 and 1013.
  void FollowModel();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void done(int result) override;

 private:
  void CreateButtons();
  void CreateMenus();
  void AddToolTips();
  void LocalizeMenu();
  void ShowOpenMenu();
  void ToggleScreenType();
  void ShowAbout();
  void ShowEvidenceDialog();

  platform::TaskQueue& tasks_;
  settings::AppSettings& settings_;
  ScreenTypeProfile& profile_;
  platform::Ui& ui_;
  const Options options_;
  std::unique_ptr<playback::MainWindowModel> model_;
  PaneGridWidget* grid_ = nullptr;
  PositionSlider* slider_ = nullptr;
  QSlider* secondTrackbar_ = nullptr;
  std::map<int, HoverButton*> buttons_;
  ToolTip* toolTip_ = nullptr;
  std::unique_ptr<QMenu> popup_;
  std::unique_ptr<QMenu> openMenu_;
  QMenu* openSubmenu_ = nullptr;
  QMenu* saveSubmenu_ = nullptr;
  QMenu* layoutMenu_ = nullptr;
};

}  // namespace orvanto::ui
