// The custom controls, the Qt message loop and a played sample's pictures in the panes.

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <atomic>
#include <clocale>
#include <thread>

#include "ViewerHarness.h"
#include "ui/ButtonBitmaps.h"
#include "ui/HoverButton.h"
#include "ui/PositionSlider.h"
#include "platform_qt/QtUi.h"
#include "platform/TaskQueue.h"
#include "sample/PictureDrawer.h"
#include "sample/SampleRecording.h"

namespace orvanto::ui {

namespace {

using viewer_test::Viewer;

// Sets TZ to a fixed zone and LC_TIME to "C" so the tooltip text does not depend on the machine,
// and restores both at the end. The base is 10:00:00 and the position is 125 s, which is 2 min 5 s
// on, so the tooltip reads 10:02:05.
TEST(PositionSliderTest, ToolTipShowsTheLocalTimeOfThePointedPosition) {
  ui_test::EnsureQtApplication();
  const char* savedTz = std::getenv("TZ");
  // Keeps null apart from an empty value, so the restore step can unset TZ rather than set it to
  // an empty string.
  const std::string saved = savedTz ? savedTz : "";
  setenv("TZ", "Asia/Tokyo", 1);
  // The C library reads TZ only on tzset, so without this call the new zone would not take effect.
  tzset();
  // Copies the locale name into a std::string because the next setlocale call may overwrite the
  // buffer that the returned pointer points to.
  const std::string savedLocale = std::setlocale(LC_TIME, nullptr);
  std::setlocale(LC_TIME, "C");

  viewer::PositionSliderModel model;
  PositionSlider slider(model, nullptr);
  model.SetRange(0, 3600);
  // Runs after SetRange, so the slider takes the 0..3600 range and 125 is inside it.
  slider.FollowModel();
  slider.SetBaseTime(foundation::DateTime(2009, 3, 1, 10, 0, 0, 0, false).Seconds());
  slider.SetPosIfIdle(125);
  EXPECT_EQ(slider.value(), 125);
  EXPECT_EQ(slider.ToolTipText(), QStringLiteral("10:02:05"));

  std::setlocale(LC_TIME, savedLocale.c_str());
  if (savedTz) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
  tzset();
}

TEST(HoverButtonTest, LitImageWhilePointedAtOrPressed) {
  ui_test::EnsureQtApplication();
  QWidget parent;
  HoverButton button(&parent);
  button.move(40, 7);
  // The button takes one 30x30 frame of the bitmap as its size and keeps the position it was moved
  // to.
  EXPECT_EQ(button.LoadBitmap(buttons::kForward), 1);
  EXPECT_EQ(button.geometry(), QRect(40, 7, 30, 30));

  const QImage bitmap = buttons::ButtonBitmap(buttons::kForward).toImage();
  // The resting frame is the left 30 pixels and the lit frame the next 30. Both are converted to
  // RGB32 so that comparing them with a grab looks at pixels only, not at the format.
  const QImage rest = bitmap.copy(0, 0, 30, 30).convertToFormat(QImage::Format_RGB32);
  const QImage lit = bitmap.copy(30, 0, 30, 30).convertToFormat(QImage::Format_RGB32);
  // If the two frames were equal, the checks below could not tell hover from rest.
  ASSERT_NE(rest, lit);
  const auto shown = [&] { return button.grab().toImage().convertToFormat(QImage::Format_RGB32); };
  EXPECT_EQ(shown(), rest);
  // Local point (5,5) plus the button's position (40,7) gives the global point (45,12).
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(45, 12));
  QCoreApplication::sendEvent(&button, &enter);
  EXPECT_TRUE(button.Hover());
  EXPECT_EQ(shown(), lit);
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&button, &leave);
  EXPECT_EQ(shown(), rest);
  // After the leave event only the pressed state remains, yet the lit frame still shows.
  button.setDown(true);
  EXPECT_EQ(shown(), lit);
}

// An owner that records the tasks it runs, by number.
struct Recorder {
  explicit Recorder(platform::TaskQueue& tasks) : owner(tasks) {}
  void Post(int n) {
    // Captures this, so a task must not run after its Recorder is gone; the owner is what ties the
    // task to that lifetime.
    owner.Post([this, n] { ran.push_back(n); });
  }
  platform::TaskOwner owner;
  std::vector<int> ran;
};

// Tasks posted from another thread wait in the queue until this thread processes events. They then
// run in posting order, and a destroyed owner's pending tasks are discarded.
TEST(QtTaskQueueTest, PostedTasksRunInOrderAndDieWithTheirOwner) {
  ui_test::EnsureQtApplication();
  platform::QtTaskQueue tasks;
  Recorder kept(tasks);
  auto dropped = std::make_unique<Recorder>(tasks);
  std::thread poster([&] {
    for (int i = 1; i <= 3; ++i) kept.Post(i);
    dropped->Post(9);
  });
  poster.join();
  dropped.reset();
  auto reborn = std::make_unique<Recorder>(tasks);  // may live where the dropped one did
  QCoreApplication::processEvents();
  EXPECT_EQ(kept.ran, (std::vector<int>{1, 2, 3}));
  // Task 9 belonged to the destroyed owner, so it must not reach the new Recorder, even if that
  // Recorder sits at the same address.
  EXPECT_TRUE(reborn->ran.empty());

  // From another thread, a task run on the UI thread is waited for.
  std::atomic<int> result{0};
  // The sender blocks until the UI thread has run the lambda. Here 42 means true and -1 means
  // false, while 0 means not finished yet.
  std::thread sender([&] { result = kept.owner.RunOnUiThreadAndWait([&] { kept.ran.push_back(41); }) ? 42 : -1; });
  while (result.load() == 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  sender.join();
  EXPECT_EQ(result.load(), 42);
  EXPECT_EQ(kept.ran.back(), 41);
}

TEST(QtUiTest, FilterTextBecomesQtNameFilters) {
  // Each "description|patterns|" pair becomes "description (patterns)", with semicolons turned
  // into spaces. A description that already holds parentheses is kept as it is.
  EXPECT_EQ(platform::QtUi::NameFilters("DVR DB Files (*.dat;*.backupdb)|*.dat;*.backupdb|"),
            (QStringList{"DVR DB Files (*.dat;*.backupdb) (*.dat *.backupdb)"}));
  EXPECT_EQ(platform::QtUi::NameFilters("A|*.a|B|*.b;*.c|"), (QStringList{"A (*.a)", "B (*.b *.c)"}));
}

// Expected R, G, B of a sample picture's pixel, from its Y, Cb, Cr (limited-range BT.601).
QColor SampleColor(const sample::Picture& p, int x, int y) {
  // Limited range scales luma as 1.164*(Y-16): Y=16 gives 0, and Y=235 gives about 255.
  const double Y = 1.164 * (p.y[size_t(y) * p.width + x] - 16);
  // Chroma is halved in both directions, so pixel (x,y) reads the chroma sample at (x/2,y/2),
  // using ChromaWidth as the row stride.
  const double cb = p.u[size_t(y / 2) * p.ChromaWidth() + x / 2] - 128;
  const double cr = p.v[size_t(y / 2) * p.ChromaWidth() + x / 2] - 128;
  // Rounds first and then clamps into 0..255, because the conversion can overshoot at either end.
  const auto clamp = [](double v) { return std::clamp(static_cast<int>(std::lround(v)), 0, 255); };
  return QColor(clamp(Y + 1.596 * cr), clamp(Y - 0.392 * cb - 0.813 * cr), clamp(Y + 2.017 * cb));
}

// 40 ticks play one second. The wait lets the panes paint. Each pane's pixels are then compared,
// within 4 per component, with colours worked out from a frame drawn the same way for that
// channel.
TEST(PanePictureTest, PlayedSampleShowsEachChannelInItsPane) {
  Viewer v;
  v.dlg->OpenFile(viewer_test::WriteSample(v, 4, 3));
  v.dlg->show();
  v.Ticks(40);  // one second
  QTest::qWait(50);

  for (int ch = 0; ch < 4; ++ch) {
    PaneView& view = *v.dlg->PaneGrid().View(ch);
    const display::PictureDescription d = view.Model().Description();
    ASSERT_EQ(d.ch, ch);
    sample::Picture expected(d.width, d.height);
    sample::DrawSampleFrame(expected, ch, "", 0);
    const QImage shown = view.Widget().grab().toImage();
    // Background points away from the name box, the marker and the on-screen texts.
    for (const auto& [fx, fy] : {std::pair{0.75, 0.4}, {0.6, 0.6}, {0.9, 0.75}, {0.3, 0.7}}) {
      // The same fractions are used in widget and picture coordinates, so the comparison holds
      // whatever scale the pane draws at.
      const QPoint at(static_cast<int>(fx * shown.width()), static_cast<int>(fy * shown.height()));
      const QColor want = SampleColor(expected, static_cast<int>(fx * d.width), static_cast<int>(fy * d.height));
      const QColor got = shown.pixelColor(at);
      EXPECT_NEAR(got.red(), want.red(), 4) << "ch " << ch << " at " << fx << "," << fy;
      EXPECT_NEAR(got.green(), want.green(), 4) << "ch " << ch << " at " << fx << "," << fy;
      EXPECT_NEAR(got.blue(), want.blue(), 4) << "ch " << ch << " at " << fx << "," << fy;
    }
  }
}

}  // namespace

}  // namespace orvanto::ui
