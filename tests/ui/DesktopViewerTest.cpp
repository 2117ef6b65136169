// The viewer as a desktop program: a window that grows, the keys, dropped files, the recent files,
// the slider's click, wheel and time labels, the first drag after opening (with the real timer), the
// picture after a seek while paused, the empty grid's hint and the title.

#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <clocale>
#include <filesystem>

#include "ViewerHarness.h"
#include "foundation/ProductVersion.h"
#include "sample/SampleRecording.h"
#include "ui/DiskDialog.h"
#include "ui/HoverButton.h"
#include "ui/PositionSlider.h"
#include "ui/RecentFiles.h"
#include "ui/SliderTimeLabels.h"
#include "ui/ToolTip.h"

namespace orvanto::ui {

namespace {

using viewer_test::Viewer;
using viewer_test::WriteRecording;
using M = viewer::ViewerSession;
using S = playback::PlayState;

QStringList Texts(const QMenu& menu) {
  QStringList texts;
  // Separators are written as "-" so an expected list can show where they fall in the menu.
  for (const QAction* action : menu.actions()) texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
  return texts;
}

// Finds the first action whose data holds the command's integer value, searching submenus
// depth-first. Returns nullptr when no action matches.
QAction* ActionOf(const QMenu& menu, viewer::Command command) {
  for (QAction* action : menu.actions()) {
    if (action->data().isValid() && action->data().toInt() == static_cast<int>(command)) return action;
    if (action->menu()) {
      if (QAction* found = ActionOf(*action->menu(), command)) return found;
    }
  }
  return nullptr;
}

// The point of the slider's track where the thumb's centre stands for `value`.
QPoint TrackPoint(const PositionSlider& slider, int value) {
  QStyleOptionSlider option;
  option.initFrom(&slider);
  option.orientation = Qt::Horizontal;
  option.minimum = slider.minimum();
  option.maximum = slider.maximum();
  option.sliderPosition = value;
  option.sliderValue = value;
  const QRect groove = slider.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, &slider);
  const QRect handle = slider.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider);
  const int span = groove.width() - handle.width();
  return {groove.x() + handle.width() / 2 + QStyle::sliderPositionFromValue(slider.minimum(), slider.maximum(), value, span),
          slider.height() / 2};
}

// The window shown and active, as keys need it.
void ShowActive(MainWindow& dlg) {
  dlg.show();
  // A key press reaches the window only when it is active, so the test stops here if activation
  // never happens.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
}

void Press(MainWindow& dlg, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(&dlg, key, modifiers);
}

int64_t ClockSecond(Viewer& v) { return v.Model().Status().clockMs / 1000; }

// ---- keys ----

TEST(ViewerKeysTest, EveryKeyRunsItsCommand) {
  Viewer v;
  // The clock checks below show that this recording covers seconds 1000 to 1059.
  v.dlg->OpenFile(WriteRecording(v, 16, 16, 0xFFFF, 60));
  MainWindow& dlg = *v.dlg;
  ShowActive(dlg);
  v.Ticks(40);

  const struct {
    Qt::Key key;
    S state;
    int speed;  // -1: as the command leaves it
  } transport[] = {
      {Qt::Key_Space, S::kPaused, 0},           {Qt::Key_Space, S::kPlayingForward, 0},
      {Qt::Key_K, S::kPaused, 0},               {Qt::Key_L, S::kPlayingForward, 0},
      {Qt::Key_L, S::kPlayingForward, 1},       {Qt::Key_J, S::kPlayingBackward, -1},
      {Qt::Key_Right, S::kSteppingForward, -1}, {Qt::Key_Left, S::kSteppingBackward, -1},
      {Qt::Key_Space, S::kPlayingForward, -1},
  };
  // Each key's resulting state is checked right away. The 4 ticks between presses let playback
  // move on before the next key.
  for (const auto& t : transport) {
    Press(dlg, t.key);
    EXPECT_EQ(v.Ctrl().State(), t.state) << t.key;
    if (t.speed >= 0) {
      EXPECT_EQ(v.Ctrl().SpeedLevel(), t.speed) << t.key;
    }
    v.Ticks(4);
  }

  Press(dlg, Qt::Key_End);
  v.Ticks(4);
  // End goes to the last second of the range, 1059, and Home goes to the first, 1000.
  EXPECT_EQ(ClockSecond(v), 1059);
  Press(dlg, Qt::Key_Home);
  v.Ticks(4);
  EXPECT_EQ(ClockSecond(v), 1000);

  const auto page = [&] { return std::pair{dlg.Model().Panes().Layout(), dlg.Model().Panes().FirstVisiblePane()}; };
  const struct {
    Qt::Key key;
    std::pair<int, int> page;
  } pages[] = {{Qt::Key_2, {2, 0}},      {Qt::Key_PageDown, {2, 4}}, {Qt::Key_PageUp, {2, 0}},
               {Qt::Key_PageUp, {2, 12}}, {Qt::Key_1, {1, 0}},        {Qt::Key_3, {3, 0}},
               {Qt::Key_4, {4, 0}}};
  for (const auto& p : pages) {
    Press(dlg, p.key);
    EXPECT_EQ(page(), p.page) << p.key;
  }

  Press(dlg, Qt::Key_O, Qt::ControlModifier);  // "&File": the dialog, cancelled by the script
  // The scripted UI records the open-file request and cancels it, so no dialog blocks the test.
  ASSERT_FALSE(v.ui.Requests().empty());
  EXPECT_EQ(v.ui.Requests().back().kind, platform::ScriptedUi::RequestKind::kOpenFile);

  // Disk, snapshot and AVI export: the keys reach their commands (the disk dialog is shown, then cancelled).
  for (const auto& [keys, command] : {std::pair{QKeySequence(Qt::CTRL | Qt::Key_D), viewer::Command::kDisk},
                                      {QKeySequence(Qt::CTRL | Qt::Key_S), viewer::Command::kBmp},
                                      {QKeySequence(Qt::CTRL | Qt::Key_E), viewer::Command::kAvi}}) {
    const std::string_view id = viewer::InfoOf(command).name;
    ASSERT_NE(dlg.Keys().ActionFor(keys), nullptr) << id;
    // The shortcut text the window shows for the command must match the key sequence in the
    // platform's own notation.
    EXPECT_EQ(dlg.Keys().KeysOf(command), keys.toString(QKeySequence::NativeText)) << id;
    bool diskDialogShown = false;
    // The zero-delay timer fires inside the modal loop of the disk dialog, if one opens, and
    // rejects that dialog. For the other two commands no disk dialog appears, so the flag stays
    // false.
    QTimer::singleShot(0, [&] {
      if (auto* dialog = dlg.findChild<DiskDialog*>(); dialog && dialog->isVisible()) {
        diskDialogShown = true;
        dialog->reject();
      }
    });
    // keys[0].key() is the key without its modifier, and the modifier is passed on its own.
    Press(dlg, static_cast<Qt::Key>(keys[0].key()), Qt::ControlModifier);
    // If no modal loop ran, the queued timer still has to fire before the flag is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(diskDialogShown, command == viewer::Command::kDisk) << id;
    EXPECT_TRUE(dlg.isVisible()) << id;
  }
}

TEST(ViewerKeysTest, LayoutKeysOnlyForTheLayoutsTheSourceHas) {
  Viewer v;
  // This source has only the layouts up to 2, so the keys for 3 and 4 leave the layout as it was
  // after opening.
  v.dlg->OpenFile(WriteRecording(v, 4, 4, 0xF));
  ShowActive(*v.dlg);
  for (const Qt::Key key : {Qt::Key_3, Qt::Key_4}) {
    Press(*v.dlg, key);
    EXPECT_EQ(v.Model().Panes().Layout(), 2) << key;
  }
}

TEST(ViewerKeysTest, F11FillsTheScreenAndEscapeLeavesItOrTheZoom) {
  Viewer v;
  v.dlg->OpenFile(WriteRecording(v, 16, 16, 0xFFFF));
  MainWindow& dlg = *v.dlg;
  ShowActive(dlg);
  Press(dlg, Qt::Key_F11);
  EXPECT_TRUE(dlg.isFullScreen());
  Press(dlg, Qt::Key_Escape);
  EXPECT_FALSE(dlg.isFullScreen());
  EXPECT_TRUE(dlg.isVisible());

  // Double-clicking pane 5 zooms it to a single pane. Escape then returns to the 4x4 layout with
  // the first page shown.
  QTest::mouseDClick(&dlg.PaneGrid().View(5)->Widget(), Qt::LeftButton);
  EXPECT_EQ(v.Model().Panes().Layout(), 1);
  Press(dlg, Qt::Key_Escape);
  EXPECT_EQ(v.Model().Panes().Layout(), 4);
  EXPECT_EQ(v.Model().Panes().FirstVisiblePane(), 0);
  Press(dlg, Qt::Key_1);  // the 1x1 button is no zoom: Escape leaves it alone
  Press(dlg, Qt::Key_Escape);
  EXPECT_EQ(v.Model().Panes().Layout(), 1);
  EXPECT_TRUE(dlg.isVisible());
}

TEST(ViewerKeysTest, MenusAndToolTipsShowTheKeys) {
  Viewer v;
  MainWindow& dlg = *v.dlg;
  const auto shortcut = [&](const QMenu& menu, viewer::Command command) { return ActionOf(menu, command)->shortcut(); };
  EXPECT_EQ(shortcut(dlg.PopupMenu(), viewer::Command::kFile), QKeySequence(Qt::CTRL | Qt::Key_O));
  EXPECT_EQ(shortcut(dlg.OpenMenu(), viewer::Command::kFile), QKeySequence(Qt::CTRL | Qt::Key_O));
  EXPECT_EQ(shortcut(dlg.OpenMenu(), viewer::Command::kDisk), QKeySequence(Qt::CTRL | Qt::Key_D));
  EXPECT_EQ(shortcut(dlg.PopupMenu(), viewer::Command::kBmp), QKeySequence(Qt::CTRL | Qt::Key_S));
  EXPECT_EQ(shortcut(dlg.PopupMenu(), viewer::Command::kAvi), QKeySequence(Qt::CTRL | Qt::Key_E));
  EXPECT_EQ(shortcut(dlg.PopupMenu(), viewer::Command::kExit), QKeySequence(Qt::CTRL | Qt::Key_Q));
  QMenu& popup = dlg.PrepareContextMenu();
  EXPECT_EQ(shortcut(popup, viewer::Command::kLayout1), QKeySequence(Qt::Key_1));
  EXPECT_EQ(shortcut(popup, viewer::Command::kLayout2), QKeySequence(Qt::Key_2));
  // Qt can hide shortcuts in context menus unless this flag is set, so the popup shows the layout
  // keys only because of it.
  EXPECT_TRUE(ActionOf(popup, viewer::Command::kLayout1)->isShortcutVisibleInContextMenu());

  const struct {
    viewer::Command command;
    const char* tip;
  } tips[] = {{viewer::Command::kOpen, "Open (Ctrl+O)"},        {viewer::Command::kLayout1, "Layout 1x1 (1)"},
              {viewer::Command::kStepBackward, "Previous Frame (Left)"}, {viewer::Command::kBackward, "Backward (J)"},
              {viewer::Command::kPause, "Pause (K)"},                    {viewer::Command::kForward, "Forward (L)"},
              {viewer::Command::kStepForward, "Next Frame (Right)"}};
  // Each button's tooltip is its name followed by its key in parentheses.
  for (const auto& t : tips) EXPECT_EQ(dlg.ToolTips().TextOf(dlg.Button(t.command)), QString::fromLatin1(t.tip));
}

// ---- opening ----

TEST(ViewerOpeningTest, ADroppedFileOpensAsFileDoes) {
  Viewer v;
  MainWindow& dlg = *v.dlg;
  const std::string path = WriteRecording(v, 4, 4, 0xF, 5, "dropped.backupdb");
  const auto drag = [&](const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&dlg, &enter);
    // When the drag-enter event is refused, no drop would follow, so the lambda reports refusal
    // and sends no drop.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(200, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&dlg, &drop);
    QCoreApplication::processEvents();
    return true;
  };
  // A folder and a non-local URL are both refused, and nothing gets opened.
  EXPECT_FALSE(drag({QUrl::fromLocalFile(QString::fromStdString(v.dir.Path().string()))}));  // a folder
  EXPECT_FALSE(drag({QUrl(QStringLiteral("https://example.org/x.backupdb"))}));
  EXPECT_FALSE(v.Model().HasRecording());
  // A list is accepted as long as one of its URLs is a local file, and that file is opened and
  // added to the recent list.
  EXPECT_TRUE(drag({QUrl(QStringLiteral("https://example.org/x.backupdb")), QUrl::fromLocalFile(QString::fromStdString(path))}));
  EXPECT_TRUE(v.Model().HasRecording());
  EXPECT_EQ(v.Model().RecordingName(), "dropped.backupdb");
  EXPECT_EQ(dlg.Recent().Paths(), QStringList{QString::fromStdString(path)});
}

TEST(ViewerOpeningTest, TheEmptyGridShowsAHintAndTheTitleNamesTheOpenFile) {
  Viewer v;
  MainWindow& dlg = *v.dlg;
  dlg.show();
  const QString product = QStringLiteral("Orvanto %1").arg(QString::fromLatin1(foundation::kProductVersion));
  EXPECT_TRUE(dlg.PaneGrid().Hint().isVisible());
  EXPECT_EQ(dlg.PaneGrid().Hint().text(),
            QString::fromUtf8("Open a recording: right-click \u2192 Open, drop a file here, or Ctrl+O"));
  // The hint is centred in the grid's contents rect.
  EXPECT_EQ(dlg.PaneGrid().Hint().geometry().center(), dlg.PaneGrid().contentsRect().center());
  EXPECT_EQ(dlg.windowTitle(), product);

  dlg.OpenFile(WriteRecording(v, 4, 4, 0xF, 5, "first.backupdb"));
  EXPECT_FALSE(dlg.PaneGrid().Hint().isVisible());
  EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("first.backupdb \u2014 ") + product);

  // A file that cannot be opened says why and leaves the title (and playback) as they were.
  dlg.OpenFile(v.dir.File("gone.backupdb"));
  // A failed open reports "Failed." with the reason and the path, while the window title and the
  // playback state stay as they were.
  EXPECT_EQ(v.ui.Requests().back().text, "Failed.");
  EXPECT_EQ(v.ui.Requests().back().detail,
            "This file cannot be read: No such file or directory.\n" + v.dir.File("gone.backupdb"));
  EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("first.backupdb \u2014 ") + product);
  EXPECT_EQ(v.Ctrl().State(), S::kPlayingForward);
}

TEST(ViewerOpeningTest, TheOpenMenuKeepsTheLastEightFiles) {
  Viewer v;
  std::vector<std::string> paths;
  for (int i = 0; i < 9; ++i) {
    paths.push_back(WriteRecording(v, 4, 4, 0xF, 2, "rec" + std::to_string(i) + ".backupdb"));
    v.dlg->OpenFile(paths.back());
  }
  v.dlg->OpenFile(v.dir.File("missing.backupdb"));  // not opened: not listed
  const auto shown = [&](QMenu& menu) {
    // The test emits aboutToShow before reading the entries, as happens just before the menu
    // opens.
    Q_EMIT menu.aboutToShow();
    return Texts(menu);
  };
  QStringList expected{"&Disk", "&File", "-"};
  // Nine files were opened, so rec0 has dropped off. The list runs newest first: &1 is rec8, &2 is
  // rec7, and so on down to &8, which is rec1.
  for (int i = 8; i >= 1; --i) expected << QStringLiteral("&%1 rec%2.backupdb").arg(9 - i).arg(i);
  EXPECT_EQ(shown(v.dlg->OpenSubmenu()), expected);
  EXPECT_EQ(shown(v.dlg->OpenMenu()), expected);

  // A file that has gone leaves the list, also for the next start.
  std::filesystem::remove(paths[5]);
  v.Reopen();
  // rec5 was &4. After the reopen every entry below it moves up one. Index 3 comes right after
  // "&Disk", "&File" and the separator, so its number is i - 2, and only the text after the first
  // space is kept.
  expected.removeAll(QStringLiteral("&4 rec5.backupdb"));
  for (int i = 3; i < expected.size(); ++i) expected[i] = QStringLiteral("&%1 ").arg(i - 2) + expected[i].section(' ', 1);
  EXPECT_EQ(shown(v.dlg->OpenSubmenu()), expected);

  // Choosing an entry opens it and puts it first.
  v.dlg->OpenSubmenu().actions().at(4)->trigger();  // "&2 rec7.backupdb"
  EXPECT_EQ(v.Model().RecordingName(), "rec7.backupdb");
  EXPECT_EQ(v.dlg->Recent().Paths().front(), QString::fromStdString(paths[7]));
  // Eight entries minus the deleted rec5 leaves 7. Choosing rec7 moves it to the front and adds no
  // second copy of it.
  EXPECT_EQ(v.dlg->Recent().Paths().size(), 7);

  // Two files of one name are told apart by their folders.
  const QStringList same{"/x/a/sample.backupdb", "/x/b/sample.backupdb", "/y/b/sample.backupdb", "/y/other.dat"};
  // Parent folders are added until the name is unique. "a/sample" already differs from the others,
  // but "b/sample" is shared with /y/b, so that entry needs "x/b".
  EXPECT_EQ(RecentFiles::ShortName(same, 0), QStringLiteral("a/sample.backupdb"));
  EXPECT_EQ(RecentFiles::ShortName(same, 1), QStringLiteral("x/b/sample.backupdb"));
  EXPECT_EQ(RecentFiles::ShortName(same, 3), QStringLiteral("other.dat"));
}

// ---- the slider ----

class SliderTest : public ::testing::Test {
 protected:
  // Fixes the time zone and LC_TIME so the time texts below are the same on every machine, and
  // restores the locale afterwards.
  SliderTest() : zone_("UTC"), savedLocale_(std::setlocale(LC_TIME, nullptr)) { std::setlocale(LC_TIME, "C"); }
  ~SliderTest() override { std::setlocale(LC_TIME, savedLocale_.c_str()); }

  test::ScopedTimeZone zone_;
  std::string savedLocale_;
};

TEST_F(SliderTest, AClickOnTheTrackSeeksThereAndTheWheelMovesTenSeconds) {
  Viewer v;
  v.dlg->OpenFile(WriteRecording(v, 1, 4, 0x1, 60));
  PositionSlider& slider = v.dlg->Slider();
  v.dlg->show();
  v.Ticks(4);
  ASSERT_EQ(slider.value(), 0);

  QTest::mouseClick(&slider, Qt::LeftButton, {}, TrackPoint(slider, 40));
  // Clicking the track seeks to that point instead of stepping a page. The tolerance of 1 covers
  // rounding from pixel to value.
  EXPECT_NEAR(slider.value(), 40, 1);
  const int clicked = slider.value();
  v.Ticks(2);
  EXPECT_EQ(ClockSecond(v), 1000 + clicked);
  EXPECT_EQ(slider.value(), clicked);

  const auto turn = [&](int eighths) {
    QWheelEvent wheel(QPointF(50, 10), slider.mapToGlobal(QPointF(50, 10)), QPoint(), QPoint(0, eighths), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&slider, &wheel);
    v.Ticks(2);
  };
  // The angle delta is in eighths of a degree, and one 120-unit notch moves 10 s. Two half notches
  // of 60 add up to one notch.
  turn(120);
  EXPECT_EQ(slider.value(), clicked + 10);
  EXPECT_EQ(ClockSecond(v), 1000 + clicked + 10);
  turn(-240);
  EXPECT_EQ(slider.value(), clicked - 10);
  turn(60);  // half a notch: nothing yet
  EXPECT_EQ(slider.value(), clicked - 10);
  turn(60);
  EXPECT_EQ(slider.value(), clicked);
}

// A range over midnight: the labels and the thumb's tip say the month and day too.
TEST_F(SliderTest, LabelsShowDatesWhereTheRangeSpansDays) {
  Viewer v;
  std::vector<fixture::Gop> gops;
  // Seconds 86380..86419 run from 23:59:40 on one day to 00:00:19 on the next, so the labels add
  // the month and day.
  for (int s = 0; s < 40; ++s) gops.push_back(fixture::MakeGop(0, 86400 - 20 + s, 5, 200));
  const std::string path = v.dir.File("midnight.backupdb");
  fixture::WriteBackupFile(path, gops, 4, 0x1);
  v.dlg->OpenFile(path);
  const SliderTimeLabels& labels = v.dlg->TimeLabels();
  EXPECT_EQ(labels.Position().text(), QStringLiteral("01-01 23:59:40"));
  EXPECT_EQ(labels.End().text(), QStringLiteral("01-02 00:00:19"));
  EXPECT_EQ(v.dlg->Slider().ToolTipText(), QStringLiteral("01-01 23:59:40"));

  v.dlg->OpenFile(WriteRecording(v, 1, 4, 0x1, 60));  // within a day: times alone
  EXPECT_EQ(labels.End().text(), QStringLiteral("00:17:39"));
}

TEST_F(SliderTest, LabelsShowThePositionAndTheRangeEndAsLocalTimes) {
  Viewer v;
  const SliderTimeLabels& labels = v.dlg->TimeLabels();
  EXPECT_TRUE(labels.Position().text().isEmpty());  // nothing open
  EXPECT_TRUE(labels.End().text().isEmpty());
  EXPECT_EQ(labels.Position().geometry(), QRect(616, 615, 92, 20));
  EXPECT_EQ(labels.End().geometry(), QRect(712, 615, 98, 20));

  v.dlg->OpenFile(WriteRecording(v, 1, 4, 0x1, 60));  // seconds 1000 .. 1059 after 1970 UTC
  // 1000 s after the start of 1970 UTC is 00:16:40, and 1059 s is 00:17:39.
  EXPECT_EQ(labels.Position().text(), QStringLiteral("00:16:40"));
  EXPECT_EQ(labels.End().text(), QStringLiteral("00:17:39"));
  EXPECT_EQ(labels.End().toolTip(), QStringLiteral("1970-01-01 00:17:39"));
  // At 40 ticks per second, 220 ticks are 5.5 s, which reaches second 1005, or 00:16:45.
  v.Ticks(40 * 5 + 20);
  EXPECT_EQ(labels.Position().text(), QStringLiteral("00:16:45"));

  // While the thumb is held, the label follows the thumb, not the clock.
  PositionSlider& slider = v.dlg->Slider();
  QTest::mousePress(&slider, Qt::LeftButton, {}, TrackPoint(slider, 30));
  EXPECT_EQ(labels.Position().text(), PositionSlider::TimeOfDayText(1000 + slider.value()));
  // Eighty ticks, two seconds of playback, do not move the label while the thumb is held.
  v.Ticks(80);
  EXPECT_EQ(labels.Position().text(), PositionSlider::TimeOfDayText(1000 + slider.value()));
  QTest::mouseRelease(&slider, Qt::LeftButton, {}, TrackPoint(slider, 30));
}

// The first drag after opening a file holds: the thumb stays where it was let go, on the real timer,
// while position messages from before the seek are still on their way.
TEST_F(SliderTest, TheFirstDragAfterOpeningIsNeverLost) {
  // The clock runs on its own thread here. The 25 rounds wait 10 to 49 ms each before dragging, so
  // the drag lands at different points of the message flow.
  Viewer v(0, player::ClockMode::kThread);
  const std::string path = WriteRecording(v, 4, 4, 0xF, 120);
  PositionSlider& slider = v.dlg->Slider();
  v.dlg->show();
  int pulledBack = 0;
  for (int round = 0; round < 25; ++round) {
    v.dlg->OpenFile(path);
    // Opening runs on the player's thread: the drag comes once the window shows the recording.
    ASSERT_TRUE(QTest::qWaitFor([&] { return v.Model().Status().recordingsOpened == uint64_t(round + 1); }, 60000));
    QTest::qWait(10 + round * 7 % 40);
    const int target = 20 + round * 3;
    // Pressing at the thumb's own position grabs the thumb instead of clicking the track.
    QTest::mousePress(&slider, Qt::LeftButton, {}, TrackPoint(slider, slider.value()));
    for (const int value : {target / 2, target}) {
      QTest::qWait(3);
      QTest::mouseMove(&slider, TrackPoint(slider, value));
    }
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, TrackPoint(slider, target));
    const int released = slider.value();
    ASSERT_NEAR(released, target, 1) << round;
    for (int k = 0; k < 40; ++k) {  // 200 ms: eight ticks of the playback clock
      QTest::qWait(5);
      // Playback may carry the thumb forward by up to 2. Any value below the release point, or
      // further on than that, counts as pulled back.
      if (slider.value() < released || slider.value() > released + 2) ++pulledBack;
    }
    EXPECT_NEAR(ClockSecond(v) - 1000, released, 2) << round;
  }
  EXPECT_EQ(pulledBack, 0);
}

// A seek while paused shows the pictures of the new place at once, and playback stays paused.
TEST(ViewerPictureTest, ASeekWhilePausedShowsTheNewPlace) {
  Viewer v;
  v.dlg->OpenFile(viewer_test::WriteSample(v, 4, 20));
  v.dlg->show();
  v.Ticks(40);
  QTest::mouseClick(v.dlg->Button(viewer::Command::kPause), Qt::LeftButton);
  v.Ticks(4);
  const int32_t start = v.Ctrl().RangeStart().Seconds();
  std::vector<QImage> before;
  // These images are kept so each pane can be compared after the seek.
  for (int ch = 0; ch < 4; ++ch) before.push_back(v.dlg->PaneGrid().View(ch)->Widget().grab().toImage());

  PositionSlider& slider = v.dlg->Slider();
  QTest::mouseClick(&slider, Qt::LeftButton, {}, TrackPoint(slider, 12));
  const int32_t target = start + slider.value();
  v.Ticks(1);
  // One tick sends the seek, and the short wait lets the panes repaint.
  QTest::qWait(20);
  EXPECT_EQ(v.Ctrl().State(), S::kPaused);
  for (int ch = 0; ch < 4; ++ch) {
    PaneView& view = *v.dlg->PaneGrid().View(ch);
    EXPECT_TRUE(view.Model().ShowingPicture()) << ch;
    EXPECT_EQ(view.Model().Description().seconds, target) << ch;
    EXPECT_NE(view.Widget().grab().toImage(), before[static_cast<size_t>(ch)]) << ch;
  }
  EXPECT_EQ(slider.value(), target - start);
}

// ---- the window's size ----

void ExpectPlacedFor(MainWindow& dlg, QSize size) {
  // Compares each widget with the rectangles the layout function works out for the same size.
  const MainWindowPlaces places = MainWindowLayout::Place(size, false);
  EXPECT_EQ(dlg.PaneGrid().geometry(), places.grid);
  EXPECT_EQ(dlg.Slider().geometry(), places.slider);
  EXPECT_EQ(dlg.TimeLabels().End().geometry(), places.endLabel);
  for (const auto& [command, rect] : places.buttons) EXPECT_EQ(dlg.Button(command)->geometry(), rect) << viewer::InfoOf(command).name;
}

TEST(ViewerSizeTest, TheGridTakesTheRoomAndTheControlsKeepToTheEdges) {
  Viewer v;
  MainWindow& dlg = *v.dlg;
  dlg.OpenFile(WriteRecording(v, 4, 4, 0xF));
  dlg.show();
  EXPECT_EQ(dlg.size(), QSize(825, 685));
  EXPECT_EQ(dlg.minimumSize(), QSize(825, 685));
  // At the default size of 825x685 the grid is 800x600, placed at (11,5).
  EXPECT_EQ(dlg.PaneGrid().geometry(), QRect(11, 5, 800, 600));
  EXPECT_EQ(dlg.Slider().geometry(), QRect(10, 615, 600, 20));
  EXPECT_EQ(dlg.Button(viewer::Command::kOpen)->geometry(), QRect(10, 645, 30, 30));
  EXPECT_EQ(dlg.Button(viewer::Command::kStepForward)->geometry(), QRect(780, 645, 30, 30));

  dlg.resize(1280, 1024);
  // The margins stay as they were: 1280 - 11 - 14 = 1255 wide and 1024 - 5 - 80 = 939 high. The
  // slider is 1280 - 10 - 215 = 1055 wide.
  EXPECT_EQ(dlg.PaneGrid().geometry(), QRect(11, 5, 1255, 939));
  EXPECT_EQ(dlg.Slider().geometry(), QRect(10, 954, 1055, 20));
  EXPECT_EQ(dlg.Button(viewer::Command::kOpen)->geometry(), QRect(10, 984, 30, 30));
  EXPECT_EQ(dlg.Button(viewer::Command::kLayout2)->geometry(), QRect(90, 984, 30, 30));
  EXPECT_EQ(dlg.Button(viewer::Command::kStepBackward)->geometry(), QRect(1035, 984, 30, 30));
  EXPECT_EQ(dlg.Button(viewer::Command::kStepForward)->geometry(), QRect(1235, 984, 30, 30));
  EXPECT_EQ(dlg.TimeLabels().End().geometry(), QRect(1167, 954, 98, 20));
  // The panes share the grid; their texts keep their sizes.
  const QRect inside = dlg.PaneGrid().contentsRect();
  EXPECT_EQ(dlg.PaneGrid().View(3)->Widget().geometry().bottomRight(), inside.bottomRight());
  display::PaneModel& pane = *dlg.Model().Panes().Pane(0);
  const QSize paneSize = dlg.PaneGrid().View(0)->Widget().size();
  EXPECT_EQ(paneSize, QSize(626, 468));
  // Text items keep a height of 20 whatever size the pane grows to.
  for (const PaneTextItem& item : PaneTexts(pane, pane.Description(), true, paneSize.width(), paneSize.height(), {})) {
    EXPECT_EQ(item.rect.height(), 20);
  }

  dlg.resize(600, 400);  // never below the default
  EXPECT_EQ(dlg.size(), QSize(825, 685));
  ExpectPlacedFor(dlg, dlg.size());

  // Full screen takes the screen's size, whatever it is (the offscreen screen may be smaller).
  dlg.resize(1280, 1024);
  dlg.showFullScreen();
  // The short wait gives the window system time to apply the state change before the size is read.
  QTest::qWait(20);
  EXPECT_TRUE(dlg.isFullScreen());
  EXPECT_EQ(dlg.size(), dlg.screen()->geometry().size());
  ExpectPlacedFor(dlg, dlg.size());
  dlg.showNormal();
  QTest::qWait(20);
  EXPECT_EQ(dlg.size(), QSize(1280, 1024));
  ExpectPlacedFor(dlg, dlg.size());
}

TEST(ViewerSizeTest, FullScreenSizesLayOutLikeAnyOther) {
  // 800x600 is smaller than the window's minimum, but the layout function itself still places the
  // controls by the same margins.
  for (const QSize size : {QSize(825, 685), QSize(1280, 1024), QSize(1920, 1080), QSize(800, 600)}) {
    const MainWindowPlaces places = MainWindowLayout::Place(size, false);
    // At 825x685 the grid's right edge is 11 + 800 = 811 = 825 - 14, and the buttons' top is 685 -
    // 40 = 645.
    EXPECT_EQ(places.grid.right() + 1, size.width() - 14) << size.width();
    EXPECT_EQ(places.grid.bottom() + 1, size.height() - 80) << size.height();
    EXPECT_EQ(places.slider.right() + 1, size.width() - 215) << size.width();
    const auto last = places.buttons.back();  // Next Frame: 15 pixels from the right edge
    EXPECT_EQ(last.second.right() + 1, size.width() - 15) << size.width();
    // No empty band under the buttons: 10 pixels to the bottom edge, as between the rows above.
    EXPECT_EQ(last.second.bottom() + 1, size.height() - 10) << size.height();
    EXPECT_EQ(places.buttons.front().second.topLeft(), QPoint(10, size.height() - 40)) << size.height();
  }
}

}  // namespace

}  // namespace orvanto::ui
