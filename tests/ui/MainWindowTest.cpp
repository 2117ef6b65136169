// The main window's widgets over the model: places, buttons, menus and their update rules, Japanese
// labels, the restricted product, the screen-type toggle, the slider and closing.

#include <gtest/gtest.h>

#include <QDateTimeEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <cstdlib>

#include "DiskDialogDriver.h"
#include "platform_qt/QtUi.h"
#include "ViewerHarness.h"
#include "support/DiskImages.h"
#include "ui/BackupDialog.h"
#include "ui/HoverButton.h"
#include "ui/ToolTip.h"
#include "ui/PositionSlider.h"
#include "ui/PaneText.h"
#include "foundation/ProductVersion.h"

namespace orvanto::ui {

namespace {

using viewer_test::Viewer;
using viewer_test::WriteRecording;
using M = viewer::ViewerSession;

// Builds the menu's visible sequence so a whole menu can be compared with one QStringList in
// order: each separator becomes "-", and every other action contributes its text with any "&"
// mnemonic marker kept.
QStringList Texts(const QMenu& menu) {
  QStringList texts;
  for (const QAction* action : menu.actions()) texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
  return texts;
}

// Indexes count separators too, so in the popup index 4 is "&Layout", after Open, Save,
// Deinterlace and a separator; the result is null when that action carries no submenu.
QMenu* Submenu(const QMenu& menu, int index) { return menu.actions().at(index)->menu(); }

// Depth-first search that matches an action whose data, read as an int, equals the command; a
// parent menu's own actions are checked before its submenus, so the first match in that order
// wins, and null means the command appears nowhere in the tree.
QAction* ActionOf(const QMenu& menu, viewer::Command command) {
  for (QAction* action : menu.actions()) {
    if (action->data().toInt() == static_cast<int>(command)) return action;
    if (action->menu()) {
      if (QAction* found = ActionOf(*action->menu(), command)) return found;
    }
  }
  return nullptr;
}

// Uses isVisibleTo relative to the grid rather than isVisible, so the answer reflects the layout
// even before the main window is shown.
std::vector<int> VisiblePanes(MainWindow& dlg) {
  std::vector<int> visible;
  for (int i = 0; i < display::PaneGrid::kPanes; ++i) {
    if (dlg.PaneGrid().View(i)->Widget().isVisibleTo(&dlg.PaneGrid())) visible.push_back(i);
  }
  return visible;
}

// Scoped override of the locale variables: all three are cleared so that LANG alone decides the
// language, and the destructor puts each one back or unsets it if it was absent; it must be
// constructed before the Viewer so the window is built under the chosen language.
class LanguageEnvironment {
 public:
  explicit LanguageEnvironment(const char* lang) {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
    setenv("LANG", lang, 1);
  }
  ~LanguageEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1); else unsetenv(name.c_str());
    }
  }

 private:
  // Each variable's name with its prior value; nullopt records that it was unset, which is
  // distinct from an empty value.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(MainWindowTest, ControlsStandAtTheirPixelPlaces) {
  // Product 0 is the full product and 15 the restricted one; every expectation below is checked
  // for both.
  for (int32_t product : {0, 15}) {
    Viewer v(product);
    MainWindow& dlg = *v.dlg;
    EXPECT_EQ(dlg.size(), QSize(825, 685));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Orvanto %1").arg(QString::fromLatin1(foundation::kProductVersion)));
    EXPECT_EQ(dlg.palette().color(QPalette::Window), QColor(10, 36, 106));
    EXPECT_EQ(dlg.PaneGrid().geometry(), QRect(MainWindow::kFrameLeft, 5, 800, 600));
    EXPECT_EQ(dlg.Slider().geometry(), QRect(10, 615, 600, 20));
    // Hiding Stop in the restricted product moves Pause, Forward and StepForward 40 px left each,
    // for example Pause from 700 to 660; buttons sit 40 px apart, 30 px wide plus a 10 px gap.
    const bool restricted = product == 15;
    const std::pair<viewer::Command, int> places[] = {
        {viewer::Command::kOpen, 10},  {viewer::Command::kLayout1, 50},       {viewer::Command::kLayout2, 90},
        {viewer::Command::kLayout3, 130},        {viewer::Command::kLayout4, 170},      {viewer::Command::kStepBackward, 580},
        {viewer::Command::kBackward, 620},       {viewer::Command::kPause, restricted ? 660 : 700},
        {viewer::Command::kForward, restricted ? 700 : 740}, {viewer::Command::kStepForward, restricted ? 740 : 780}};
    for (const auto& [command, x] : places) {
      EXPECT_EQ(dlg.Button(command)->geometry(), QRect(x, 645, 30, 30)) << viewer::InfoOf(command).name;
      // Tooltips on the buttons exist only for the full product, while the slider's tooltip is
      // checked for both.
      EXPECT_EQ(dlg.ToolTips().HasTool(dlg.Button(command)), !restricted) << viewer::InfoOf(command).name;
    }
    EXPECT_EQ(dlg.Button(viewer::Command::kStop)->isHidden(), restricted);
    EXPECT_TRUE(dlg.Button(viewer::Command::kLayout3)->isHidden());  // until a source with more channels opens
    EXPECT_TRUE(dlg.Button(viewer::Command::kLayout4)->isHidden());
    EXPECT_TRUE(dlg.ToolTips().HasTool(&dlg.Slider()));
    if (!restricted) {
      EXPECT_EQ(dlg.ToolTips().TextOf(dlg.Button(viewer::Command::kStepBackward)), QStringLiteral("Previous Frame (Left)"));
      EXPECT_EQ(dlg.ToolTips().TextOf(dlg.Button(viewer::Command::kLayout4)), QStringLiteral("Layout 4x4 (4)"));
      EXPECT_EQ(dlg.ToolTips().TextOf(dlg.Button(viewer::Command::kStop)), QStringLiteral("Stop"));  // no key
    }
    // The default layout value 2 is the 2x2 grid, so exactly panes 0 to 3 are visible.
    EXPECT_EQ(dlg.Model().Panes().Layout(), 2);
    EXPECT_EQ(VisiblePanes(dlg), (std::vector<int>{0, 1, 2, 3}));
  }
}

TEST(MainWindowTest, LayoutButtonsPageAnEightChannelSource) {
  Viewer v;
  // Mask 0xFF marks channels 0 to 7 as recorded, which reveals the 3x3 button but not 4x4.
  v.dlg->OpenFile(WriteRecording(v, 8, 8, 0xFF));
  MainWindow& dlg = *v.dlg;
  EXPECT_FALSE(dlg.Button(viewer::Command::kLayout3)->isHidden());
  EXPECT_TRUE(dlg.Button(viewer::Command::kLayout4)->isHidden());
  // Each click on 2x2 pages on by four: 0 to 3, then 4 to 7, then wraps to 0 to 3 because the
  // source has only eight channels.
  for (const std::vector<int>& page : {std::vector<int>{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 2, 3}}) {
    QTest::mouseClick(dlg.Button(viewer::Command::kLayout2), Qt::LeftButton);
    EXPECT_EQ(VisiblePanes(dlg), page);
  }
  QTest::mouseClick(dlg.Button(viewer::Command::kLayout3), Qt::LeftButton);
  // The 3x3 grid shows nine panes even though only eight channels exist, so pane 8 is empty.
  EXPECT_EQ(VisiblePanes(dlg), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  // The ninth pane shows no channel: no title.
  display::PaneModel& ninth = *dlg.Model().Panes().Pane(8);
  // Pane 8 yields no texts at all, while pane 7, which holds a channel, at least has its title.
  EXPECT_TRUE(PaneTexts(ninth, ninth.Description(), false, 266, 199, {}).empty());
  EXPECT_FALSE(PaneTexts(*dlg.Model().Panes().Pane(7), {}, false, 266, 199, {}).empty());
}

TEST(MainWindowTest, APageWithoutRecordedChannelsPauses) {
  Viewer v;
  // Only channels 0 to 3 are recorded, so the second 2x2 page (panes 4 to 7) has nothing to show.
  v.dlg->OpenFile(WriteRecording(v, 4, 8, 0x000F));
  EXPECT_EQ(v.Ctrl().State(), playback::PlayState::kPlayingForward);
  QTest::mouseClick(v.dlg->Button(viewer::Command::kLayout2), Qt::LeftButton);
  EXPECT_EQ(v.Ctrl().State(), playback::PlayState::kPlayingForward);  // channels 0-3
  QTest::mouseClick(v.dlg->Button(viewer::Command::kLayout2), Qt::LeftButton);
  EXPECT_EQ(VisiblePanes(*v.dlg), (std::vector<int>{4, 5, 6, 7}));
  // Switching to a page with no recorded channel changes playback from forward play to paused.
  EXPECT_EQ(v.Ctrl().State(), playback::PlayState::kPaused);
}

TEST(MainWindowTest, DoubleClickZoomsIntoAPaneAndBack) {
  Viewer v;
  v.dlg->OpenFile(WriteRecording(v, 16, 16, 0xFFFF));
  MainWindow& dlg = *v.dlg;
  // A 16-channel source starts in a layout showing all sixteen panes.
  ASSERT_EQ(VisiblePanes(dlg).size(), 16u);
  QTest::mouseDClick(&dlg.PaneGrid().View(5)->Widget(), Qt::LeftButton);
  EXPECT_EQ(VisiblePanes(dlg), (std::vector<int>{5}));
  // The zoomed pane fills the grid's whole contents rectangle.
  EXPECT_EQ(dlg.PaneGrid().View(5)->Widget().geometry(), dlg.PaneGrid().contentsRect());
  QTest::mouseDClick(&dlg.PaneGrid().View(5)->Widget(), Qt::LeftButton);
  EXPECT_EQ(VisiblePanes(dlg).size(), 16u);
  // Zooming back out starts the page at pane 0, not at the pane that was zoomed.
  EXPECT_EQ(dlg.Model().Panes().FirstVisiblePane(), 0);
}

TEST(MainWindowTest, ContextMenuOffersTheLayoutsOfTheSource) {
  {
    // Kept in its own block so this viewer is destroyed before the per-channel cases build theirs.
    Viewer v;
    // Before any context menu the Layout submenu is the stored one; the update rules gray 3X3 and 4X4.
    v.dlg->UpdateMenu(v.dlg->PopupMenu());
    // Without a source the enable rules gray out 3x3 and 4x4 but leave 1x1 enabled.
    EXPECT_FALSE(ActionOf(v.dlg->PopupMenu(), viewer::Command::kLayout3)->isEnabled());
    EXPECT_FALSE(ActionOf(v.dlg->PopupMenu(), viewer::Command::kLayout4)->isEnabled());
    EXPECT_TRUE(ActionOf(v.dlg->PopupMenu(), viewer::Command::kLayout1)->isEnabled());
  }
  const struct {
    int channels;
    QStringList layouts;
  } cases[] = {{4, {"1x1", "2x2"}}, {8, {"1x1", "2x2", "3x3"}}, {16, {"1x1", "2x2", "3x3", "4x4"}}};
  for (const auto& c : cases) {
    Viewer v;
    // (1u << channels) - 1 marks every channel as recorded, for example 8 gives 0xFF and 16 gives
    // 0xFFFF.
    v.dlg->OpenFile(WriteRecording(v, c.channels, static_cast<uint8_t>(c.channels), (1u << c.channels) - 1, 2));
    QMenu& popup = v.dlg->PrepareContextMenu();
    QMenu* layout = Submenu(popup, 4);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(Texts(*layout), c.layouts) << c.channels;
    for (QAction* action : layout->actions()) EXPECT_TRUE(action->isEnabled()) << c.channels;
  }
}

TEST(MainWindowTest, PopupMenuItems) {
  Viewer v;
  QMenu& popup = v.dlg->PopupMenu();
  // Separators sit at indexes 3, 6 and 9, which is why "&Layout" is submenu index 4.
  EXPECT_EQ(Texts(popup), (QStringList{"&Open", "S&ave", "&Deinterlace", "-", "&Layout", "S&tretch pictures", "-", "OpenGL panes",
                                       "Repair damaged indexes on the disk", "-", "E&xit"}));
  EXPECT_EQ(Texts(*Submenu(popup, 0)), (QStringList{"&Disk", "&File"}));
  EXPECT_EQ(Texts(*Submenu(popup, 1)), (QStringList{"&BMP", "&AVI", "Export evidence..."}));
  EXPECT_EQ(Texts(*Submenu(popup, 4)), (QStringList{"1x1", "2x2", "3X3", "4X4"}));
  EXPECT_EQ(Texts(v.dlg->OpenMenu()), (QStringList{"&Disk", "&File"}));
  using C = viewer::Command;
  // ActionOf descends into submenus, so the Open, Save and Layout commands are found inside their
  // submenus.
  for (const C command : {C::kDisk, C::kFile, C::kBmp, C::kAvi, C::kEvidence, C::kDeinterlace, C::kOpenGlPanes, C::kExit,
                          C::kLayout1, C::kLayout2, C::kLayout3, C::kLayout4}) {
    EXPECT_NE(ActionOf(popup, command), nullptr) << viewer::InfoOf(command).name;
  }
}

TEST(MainWindowTest, JapaneseSystemRelabelsThePopupMenu) {
  const LanguageEnvironment japanese("ja_JP.UTF-8");
  Viewer v;
  QMenu& popup = v.dlg->PopupMenu();
  // Only some items are relabelled: "S&tretch pictures", the repair item, "&Disk" and "Export
  // evidence..." keep their English text.
  EXPECT_EQ(Texts(popup), (QStringList{"開く", "静止画保存", "インターレス", "-", "画面分割", "S&tretch pictures", "-", "ダイレクトドロー", "Repair damaged indexes on the disk", "-", "終了"}));
  EXPECT_EQ(Texts(*Submenu(popup, 0)), (QStringList{"&Disk", "ファイル"}));
  EXPECT_EQ(Texts(*Submenu(popup, 1)), (QStringList{"BMP形式", "AVI形式", "Export evidence..."}));
  EXPECT_NE(ActionOf(popup, viewer::Command::kFile), nullptr);  // relabelled, the item keeps its command
}

TEST(MainWindowTest, RestrictedProductTrimsMenusAndOpensFilesDirectly) {
  // An English locale is forced to show that the restricted product's Japanese labels come from
  // the product, not from the system language.
  const LanguageEnvironment english("en_US.UTF-8");
  Viewer v(15);
  QMenu& popup = v.dlg->PopupMenu();
  EXPECT_EQ(Texts(*Submenu(popup, 0)), (QStringList{"ファイル"}));
  EXPECT_EQ(Texts(*Submenu(popup, 1)), (QStringList{"BMP形式"}));
  EXPECT_EQ(Texts(*Submenu(popup, 4)), (QStringList{"1x1", "2x2"}));
  // The repair toggle is absent altogether in the restricted product, not merely disabled.
  EXPECT_EQ(ActionOf(popup, viewer::Command::kRepairIndexes), nullptr);
  // Pane 40 lies outside any visible page, yet it still carries the restricted label set.
  EXPECT_EQ(v.dlg->PaneGrid().View(40)->Labels().texts[4], QStringLiteral("R"));
  EXPECT_EQ(v.dlg->PaneGrid().View(40)->Labels().colors[4], QColor(255, 0, 0));

  QTest::mouseClick(v.dlg->Button(viewer::Command::kOpen), Qt::LeftButton);  // cancelled by the script
  const auto requests = v.ui.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].kind, platform::ScriptedUi::RequestKind::kOpenFile);
  // The scripted request carries a pipe-separated "name|pattern|" filter, which QtUi turns into
  // Qt's "name (pattern)" form.
  EXPECT_EQ(requests[0].text, "Recordings|*.backupdb|");
  EXPECT_EQ(platform::QtUi::NameFilters(requests[0].text), QStringList{QStringLiteral("Recordings (*.backupdb)")});
}

// Off unless the person turns it on; kept in the profile; no restart needed.
TEST(MainWindowTest, RepairIndexesToggleIsOffByDefaultAndKeptInTheProfile) {
  Viewer v;
  QAction* repair = ActionOf(v.dlg->PopupMenu(), viewer::Command::kRepairIndexes);
  ASSERT_NE(repair, nullptr);
  // Both the check mark and the settings start off.
  EXPECT_FALSE(repair->isChecked());
  EXPECT_FALSE(v.settings.RepairIndexesEnabled());
  for (bool expected : {true, false}) {
    // Each trigger flips the option, so the loop turns it on and then off again; profile and
    // settings follow at once.
    repair->trigger();
    EXPECT_EQ(v.Profile().RepairIndexes(), expected);
    EXPECT_EQ(v.settings.RepairIndexesEnabled(), expected);
    // The check mark is resynchronised only by UpdateMenu, which is why the test calls it before
    // reading isChecked.
    v.dlg->UpdateMenu(v.dlg->PopupMenu());
    EXPECT_EQ(repair->isChecked(), expected);
  }
  // Unlike the OpenGL toggle, this option shows no message because no restart is needed.
  EXPECT_TRUE(v.ui.MessageTexts().empty());
}

// Off by default (pictures keep their shape); every pane follows at once; the next start remembers it.
TEST(MainWindowTest, StretchPicturesToggleAppliesToEveryPaneAndIsKeptInTheProfile) {
  Viewer v;
  for (bool expected : {true, false}) {
    // Before each trigger the pane still shows the previous state, so this reads !expected.
    EXPECT_EQ(v.dlg->PaneGrid().View(0)->StretchesPicture(), !expected);
    ActionOf(v.dlg->PopupMenu(), viewer::Command::kStretchPictures)->trigger();
    EXPECT_EQ(v.Profile().StretchPictures(), expected);
    // Reopening rebuilds the window from the profile, which proves the setting persisted.
    v.Reopen();
    // Pane 97 is checked alongside pane 0 to confirm that panes outside the visible page follow as
    // well.
    for (const int pane : {0, 97}) EXPECT_EQ(v.dlg->PaneGrid().View(pane)->StretchesPicture(), expected) << pane;
    // The action is looked up again because the reopened window owns a new menu.
    QAction* stretch = ActionOf(v.dlg->PopupMenu(), viewer::Command::kStretchPictures);
    v.dlg->UpdateMenu(v.dlg->PopupMenu());
    EXPECT_EQ(stretch->isChecked(), expected);
  }
  EXPECT_TRUE(v.ui.MessageTexts().empty());
}

TEST(MainWindowTest, OpenGlPanesToggleWritesTheProfileAndAsksForARestartEachTime) {
  // English is forced so the restart message can be compared word for word.
  const LanguageEnvironment english("en_US.UTF-8");
  Viewer v;
  QAction* openGlPanes = ActionOf(v.dlg->PopupMenu(), viewer::Command::kOpenGlPanes);
  for (bool expected : {true, false}) {
    openGlPanes->trigger();
    EXPECT_EQ(v.Profile().OpenGlPanes(), expected);
    EXPECT_EQ(v.settings.OpenGlPanesEnabled(), expected);
    v.dlg->UpdateMenu(v.dlg->PopupMenu());
    EXPECT_EQ(openGlPanes->isChecked(), expected);
  }
  const std::string restart = "Restart the program to apply the changed screen type.";
  // One message per trigger, so two triggers give two messages, including the one that turns the
  // option back off.
  EXPECT_EQ(v.ui.MessageTexts(), (std::vector<std::string>{restart, restart}));
  EXPECT_FALSE(v.dlg->PaneGrid().UsesOpenGlPanes());  // the panes keep their kind until the next start
}

TEST(MainWindowTest, DeinterlaceItemShowsTheOption) {
  Viewer v;
  QAction* deinterlace = ActionOf(v.dlg->PopupMenu(), viewer::Command::kDeinterlace);
  // Deinterlacing starts on, and one trigger turns it off in both the menu and the presenter.
  v.dlg->UpdateMenu(v.dlg->PopupMenu());
  EXPECT_TRUE(deinterlace->isChecked());
  deinterlace->trigger();
  v.dlg->UpdateMenu(v.dlg->PopupMenu());
  EXPECT_FALSE(deinterlace->isChecked());
  EXPECT_FALSE(v.Model().Presenter().Deinterlace());
}

TEST(MainWindowTest, SliderHeldAgainstTheClockSeeksOnRelease) {
  Viewer v;
  v.dlg->OpenFile(WriteRecording(v, 1, 4, 0x1, 60));
  PositionSlider& slider = v.dlg->Slider();
  // The recording's last argument of 60 gives a range of 0 to 59.
  EXPECT_EQ(slider.maximum(), 59);
  // 220 ticks make 5.5 s, so each tick is 25 ms; the slider shows whole seconds, hence 5.
  v.Ticks(220);  // 5.5 s
  EXPECT_EQ(slider.value(), 5);

  // Thumb position for value 5 on a 0..59 scale, computed in integer pixels proportionally to the
  // width.
  const QPoint thumb(slider.width() * 5 / 59, slider.height() / 2);
  QTest::mousePress(&slider, Qt::LeftButton, {}, thumb);
  EXPECT_TRUE(slider.Dragging());
  const int held = slider.value();
  // The 200 ticks are another 5 s of clock time; the slider must not follow the clock while the
  // mouse holds it.
  v.Ticks(200);  // the clock goes on to 10 s; the thumb stays under the mouse
  EXPECT_EQ(slider.value(), held);
  // Yellow while held; releasing the thumb turns it back to the dimmer 196,196,0.
  EXPECT_EQ(slider.ThumbColor(), QColor(255, 255, 0));

  QTest::mouseMove(&slider, QPoint(slider.width() * 30 / 59, slider.height() / 2));
  QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(slider.width() * 30 / 59, slider.height() / 2));
  EXPECT_FALSE(slider.Dragging());
  EXPECT_EQ(slider.ThumbColor(), QColor(196, 196, 0));
  const int released = slider.value();
  // Releasing at 30/59 of the width lands near value 30, well past the 5 the thumb was pressed at.
  EXPECT_GT(released, 20);
  v.Ticks(20);  // half a second after the seek
  // The position is absolute and starts at second 1000: for example, releasing at 30 and playing
  // half a second gives 1030500 ms, and 1030500 / 1000 = 1030; integer division drops the half
  // second.
  EXPECT_EQ(v.Ctrl().PositionMs() / 1000, 1000 + released);
  EXPECT_EQ(slider.value(), released);
}

// The "S&ave" items reach the model's commands; the viewer's snapshot is scaled by QImage.
TEST(MainWindowTest, SaveItemsRunTheSnapshotAndExportCommands) {
  Viewer v;
  QMenu& popup = v.dlg->PopupMenu();
  ActionOf(popup, viewer::Command::kAvi)->trigger();
  // AVI export in the default 2x2 layout is refused with a request to switch to 1x1.
  EXPECT_EQ(v.ui.MessageTexts(), std::vector<std::string>{"Please change to 1x1"});

  // Switches to a single pane showing pane 0, so the BMP snapshot has one pane to capture.
  v.Model().Panes().SetLayout(1, 0);
  display::PaneModel& pane = *v.Model().Panes().Pane(0);
  pane.Resize(704, 240);
  // Fills 704 * 3 * 240 = 506880 bytes with a uniform 0x40 so the picture has defined content.
  std::fill_n(pane.GetFrameBuffer(), size_t{704} * 3 * 240, uint8_t{0x40});
  display::PictureDescription d;
  d.ch = 0;
  d.width = 704;
  d.height = 240;
  d.time = foundation::DateTime(1000, 0);
  pane.ShowPicture(d);
  const std::string docs = v.dir.File("Documents");
  // The scripted answer supplies the folder that the save dialog returns.
  v.ui.ScriptAnswer(docs);
  ActionOf(popup, viewer::Command::kBmp)->trigger();
  const std::string file = docs + "/" + pane.SnapshotName() + ".bmp";
  // Message 0 is the earlier "Please change to 1x1"; the capture report comes second.
  ASSERT_EQ(v.ui.MessageTexts().size(), 2u);
  EXPECT_EQ(v.ui.MessageTexts()[1], "Captured '" + file + "'");
  const QImage saved(QString::fromStdString(file));
  // The 704x240 picture is saved as 704x480, with its height doubled.
  EXPECT_EQ(saved.size(), QSize(704, 480));
}

// Enter and Escape leave the window open, also after a click on a button; Ctrl+Q and "E&xit" close it
// and stop playback.
TEST(MainWindowTest, EnterAndEscapeNeverCloseButCtrlQAndExitDo) {
  // Return, keypad Enter and Escape are each tried in a fresh viewer; clicking Pause first puts
  // focus on a button, which must not make these keys close the window.
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
    Viewer v;
    v.dlg->OpenFile(WriteRecording(v, 4, 4, 0xF, 2));
    v.dlg->show();
    QTest::mouseClick(v.dlg->Button(viewer::Command::kPause), Qt::LeftButton);
    QTest::keyClick(v.dlg.get(), key);
    EXPECT_TRUE(v.dlg->isVisible()) << key;
    EXPECT_TRUE(v.Ctrl().ClockRunning()) << key;
  }
  for (const bool menu : {false, true}) {
    Viewer v;
    v.dlg->OpenFile(WriteRecording(v, 4, 4, 0xF, 2));
    v.dlg->show();
    // Waiting for activation ensures that the Ctrl+Q key event reaches the window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(v.dlg.get()));
    if (menu) {
      ActionOf(v.dlg->PopupMenu(), viewer::Command::kExit)->trigger();
    } else {
      QTest::keyClick(v.dlg.get(), Qt::Key_Q, Qt::ControlModifier);
    }
    EXPECT_FALSE(v.dlg->isVisible()) << menu;
    EXPECT_FALSE(v.Ctrl().ClockRunning()) << menu;  // closing stopped playback
  }
}

// A viewer on the manual timer whose drive table holds a generated version 4 image of `groups` groups.
struct DiskViewer {
  // Members initialise in declaration order: the time zone first, then the folder, then the image
  // written into it, then the viewer that opens that image.
  explicit DiskViewer(uint32_t groups) : image(WriteGroups(images, groups)), v(0, player::ClockMode::kManual, {image}) {}

  static std::string WriteGroups(const test::TempDir& dir, uint32_t groups) {
    sample::DiskImageOptions disk;
    disk.groups = groups;
    return test::WriteImage(dir.File("disk.img"), disk);
  }

  // UTC keeps the image's recorded times and the DateTime values compared below in the same zone.
  const test::ScopedTimeZone zone{"UTC0"};
  test::TempDir images;
  std::string image;
  viewer_test::Viewer v;
};

// "&Disk": the dialog driven to a minute of a generated disk image, then the main window plays the disk from
// that minute.
TEST(MainWindowTest, DiskCommandPlaysTheDiskFromTheChosenMinute) {
  DiskViewer rig(3);
  viewer_test::Viewer& v = rig.v;
  // The queued lambda runs only once an event loop spins, which happens inside the dialog opened
  // by OnCommand below; it drives that dialog to a choice.
  QTimer::singleShot(0, [&] {
    auto* dialog = v.dlg->findChild<DiskDialog*>();
    // A failed ASSERT here leaves only the lambda, not the test.
    ASSERT_NE(dialog, nullptr);
    ui_test::DiskDialogDriver driver(*dialog);
    driver.Scan();
    driver.Choose(1);
    driver.ShowMonth(2025, 6);
    driver.ClickDay(1);
    driver.DoubleClickMap(12, 1);  // the hour 12:00 of channel 0
    driver.DoubleClickMap(0, 1);   // its minute 0
    // Rejecting a dialog that is still open lets OnCommand return instead of waiting forever.
    if (dialog->isVisible()) {
      ADD_FAILURE() << "the dialog is still open; disks listed: " << driver.Disks().count();
      dialog->reject();
    }
  });
  v.dlg->OnCommand(viewer::Command::kDisk);
  // Any message shown during the disk command counts as a failure, and its text is reported.
  for (const std::string& text : v.ui.MessageTexts()) ADD_FAILURE() << text;
  ASSERT_NE(v.Player().Controller(), nullptr);
  ASSERT_TRUE(v.Ctrl().IsOpen());
  EXPECT_EQ(v.Model().Status().sourceKind, static_cast<int>(playback::GopImageKind::kVersion4));
  std::vector<int32_t> seconds;
  // Records the time of every frame shown after the seek, in seconds.
  v.Model().SetFrameObserver([&](const stream::FrameHeader& h, const playback::PlaybackStatus&) { seconds.push_back(h.timeSec); });
  v.Ticks(5);
  ASSERT_FALSE(seconds.empty());
  // The chosen minute, 12:00 on 2025-06-01 in UTC, in seconds; the first frame must fall within
  // the 60 seconds that follow.
  const int32_t minute = int32_t(foundation::DateTime(2025, 6, 1, 12, 0, 0, 0, false).Seconds());
  EXPECT_GE(seconds.front(), minute);  // the block that holds the minute
  EXPECT_LT(seconds.front(), minute + 60);
  EXPECT_EQ(v.Ctrl().State(), playback::PlayState::kPlayingForward);
}

// The disk dialog's "Backup" opens the backup dialog over the loaded disk: its first and last recorded
// times in the pickers; closing it returns to the disk dialog.
TEST(MainWindowTest, DiskDialogBackupOpensTheBackupDialogOfTheLoadedDisk) {
  DiskViewer rig(2);
  viewer_test::Viewer& v = rig.v;
  QString backupTitle;
  qint64 firstShown = 0;
  QTimer::singleShot(0, [&] {
    auto* dialog = v.dlg->findChild<DiskDialog*>();
    ASSERT_NE(dialog, nullptr);
    ui_test::DiskDialogDriver driver(*dialog);
    driver.Scan();
    driver.Choose(1);
    // Queued before the click so that it runs inside the backup dialog's event loop, reads what
    // that dialog shows, and then closes it.
    QTimer::singleShot(0, [&] {
      if (auto* backup = dialog->findChild<BackupDialog*>(); backup && backup->isVisible()) {
        backupTitle = backup->windowTitle();
        firstShown = backup->StartTime().dateTime().toSecsSinceEpoch();
        backup->close();
      }
    });
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("backup")), Qt::LeftButton);
    // After the backup dialog has closed, rejecting the disk dialog lets OnCommand return.
    dialog->reject();
  });
  v.dlg->OnCommand(viewer::Command::kDisk);
  EXPECT_EQ(backupTitle, QStringLiteral("Backup"));
  // The start picker shows the disk's first recorded time, 12:00 on 2025-06-01 in UTC.
  EXPECT_EQ(firstShown, foundation::DateTime(2025, 6, 1, 12, 0, 0, 0, false).Seconds());
}

}  // namespace

}  // namespace orvanto::ui
