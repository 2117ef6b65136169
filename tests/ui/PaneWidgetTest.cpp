// The pane widgets: the on-screen texts and their places, the scaled picture, separators, the grid's
// placement of its pane widgets and the OpenGL fallback.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <cstdlib>
#include <cstring>

#include "UiTestSupport.h"
#include "ui/GlPaneWidget.h"
#include "ui/RasterPaneWidget.h"
#include "ui/PaneGridWidget.h"
#include "ui/PaneText.h"

namespace orvanto::ui {

namespace {

void EnsureQtApplication() {
  static int argc = 1;
  static char name[] = "display-tests";
  static char* argv[] = {name, nullptr};
  if (QApplication::instance()) return;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  new QApplication(argc, argv);
}

// A picture of w x h at 32 bits: left half red, right half blue.
void ShowHalves(display::PaneModel& pane, int w, int h, uint16_t event = 0) {
  pane.SetPictureFormat(w, h, 0);
  pane.Resize(w, h);
  uint8_t* buffer = pane.GetFrameBuffer();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = buffer + static_cast<size_t>(y) * pane.Stride() + x * 4;
      const bool left = x < w / 2;
      p[0] = left ? 0 : 255;  // B, G, R, X
      p[1] = 0;
      p[2] = left ? 255 : 0;
      p[3] = 255;
    }
  }
  display::PictureDescription d;
  d.ch = pane.Index();
  d.width = w;
  d.height = h;
  d.event = event;
  d.seconds = 1336137725;
  pane.ShowPicture(d);
}

struct QtStarted {
  QtStarted() { EnsureQtApplication(); }
};

struct PaneFixture : ::testing::Test {
  PaneFixture() { widget.resize(400, 300); }
  QImage Shown() { return widget.grab().toImage().convertToFormat(QImage::Format_RGB32); }

  QtStarted started;
  display::PaneModel model{0};
  RasterPaneWidget widget{model, nullptr};
};

TEST_F(PaneFixture, TextsOfA400By300PaneShowingA704By480Picture) {
  model.SetTitle("CAM-1");
  model.SetStateText("> x1");
  ShowHalves(model, 704, 480);
  const std::vector<PaneTextItem> items = PaneTexts(model, model.Description(), true, 400, 300, widget.Labels());
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].rect, QRect(4, 4, 392, 20));
  EXPECT_EQ(items[0].text, QStringLiteral("CAM-1"));
  EXPECT_EQ(items[1].rect, QRect(200, 4, 196, 20));
  EXPECT_EQ(items[1].text, QStringLiteral("Normal"));
  EXPECT_EQ(items[2].rect, QRect(4, 280, 392, 20));
  EXPECT_EQ(items[3].rect, QRect(270, 280, 120, 20));
  EXPECT_EQ(items[3].text, QStringLiteral("> x1"));
  EXPECT_TRUE(items[3].alignment & Qt::AlignRight);

  // The picture fills the pane, scaled: red on the left, blue on the right, no blending at the seam.
  const QImage shown = Shown();
  EXPECT_EQ(shown.pixelColor(100, 150), QColor(255, 0, 0));
  EXPECT_EQ(shown.pixelColor(300, 150), QColor(0, 0, 255));
  for (int x = 195; x < 205; ++x) {
    const QColor c = shown.pixelColor(x, 150);
    EXPECT_TRUE(c == QColor(255, 0, 0) || c == QColor(0, 0, 255)) << x;
  }
}

TEST_F(PaneFixture, EventLabelTextsAndColours) {
  const struct {
    uint16_t event;
    const char* text;
    QColor color;
  } cases[] = {{0x00, "Normal", QColor(255, 0, 0)},   {0x01, "Motion", QColor(0, 0, 255)},
               {0x02, "Alarm", QColor(255, 255, 0)},  {0x03, "Arm+Mot", QColor(0, 255, 0)},
               {0x0B, "Panic", QColor(255, 0, 255)},  {0x05, "VLoss", QColor(0, 255, 255)},
               {0x1001, nullptr, QColor()}};
  for (const auto& c : cases) {
    ShowHalves(model, 64, 48, c.event);
    const auto items = PaneTexts(model, model.Description(), true, 400, 300, widget.Labels());
    const auto label = std::find_if(items.begin(), items.end(), [](const PaneTextItem& i) { return i.rect.x() == 200; });
    if (!c.text) {
      EXPECT_EQ(label, items.end()) << c.event;
      continue;
    }
    ASSERT_NE(label, items.end()) << c.event;
    EXPECT_EQ(label->text, QString::fromLatin1(c.text)) << c.event;
    EXPECT_EQ(label->color, c.color) << c.event;
  }
  EventLabels restricted;
  restricted.UseRestrictedLabels();
  ShowHalves(model, 64, 48, 0x08);
  const auto items = PaneTexts(model, model.Description(), true, 400, 300, restricted);
  EXPECT_EQ(items[1].text, QStringLiteral("R"));
  EXPECT_EQ(items[1].color, QColor(255, 0, 0));
}

TEST_F(PaneFixture, WithoutAPictureOnlyTheTitleShowsOnBlack) {
  model.SetTitle("A&B");
  model.SetStateText("||");
  const auto items = PaneTexts(model, model.Description(), false, 400, 300, widget.Labels());
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].text, QStringLiteral("A&B"));

  // Drawn as written: the same pixels as "A&B" drawn plainly in the pane font (no mnemonic underline).
  QImage expected(400, 300, QImage::Format_RGB32);
  expected.fill(Qt::black);
  {
    QPainter painter(&expected);
    painter.setFont(PaneFont());
    painter.setPen(Qt::white);
    painter.drawText(QRect(4, 4, 392, 20), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, "A&B");
  }
  model.SetPlacement({true, true, false, true, false, 0, 0, 400, 300});  // top-left: no separators
  EXPECT_EQ(Shown(), expected);
}

TEST_F(PaneFixture, SeparatorsOnlyTowardsUpperAndLeftNeighbours) {
  for (const bool top : {true, false}) {
    for (const bool left : {true, false}) {
      model.SetPlacement({true, top, false, left, false, 0, 0, 400, 300});
      const QImage shown = Shown();
      EXPECT_EQ(shown.pixelColor(200, 0) == QColor(Qt::white), !top);
      EXPECT_EQ(shown.pixelColor(0, 150) == QColor(Qt::white), !left);
      EXPECT_EQ(shown.pixelColor(200, 150), QColor(Qt::black));
    }
  }
}

TEST(PictureRectTest, PicturesKeepTheirShapeCentredUnlessStretched) {
  const struct {
    QSize picture;
    QSize pane;
    bool stretch;
    QRect expected;
  } cases[] = {
      {{352, 240}, {400, 300}, false, QRect(0, 14, 400, 272)},   // wider than the pane: bars above and below
      {{352, 240}, {200, 300}, false, QRect(0, 82, 200, 136)},
      {{352, 240}, {600, 300}, false, QRect(80, 0, 440, 300)},   // narrower: bars left and right
      {{704, 288}, {400, 300}, false, QRect(17, 0, 366, 300)},   // a field-height picture at frame height
      {{352, 240}, {704, 480}, false, QRect(0, 0, 704, 480)},    // the same shape fills the pane
      {{352, 240}, {400, 300}, true, QRect(0, 0, 400, 300)},
      {{0, 0}, {400, 300}, false, QRect(0, 0, 400, 300)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PictureRect(c.picture.width(), c.picture.height(), c.pane, c.stretch), c.expected)
        << c.picture.width() << "x" << c.picture.height() << " in " << c.pane.width() << "x" << c.pane.height();
  }
}

// The rows above and below the picture are black; stretched, the picture reaches every edge.
TEST_F(PaneFixture, A352By240PictureIsLetterboxedInA4By3PaneAndFillsItStretched) {
  model.SetShowTitle(false);
  model.SetShowEventLabel(false);
  model.SetShowTime(false);
  model.SetPlacement({true, true, false, true, false, 0, 0, 400, 300});
  ShowHalves(model, 352, 240);
  for (const bool stretch : {false, true}) {
    widget.SetStretchPicture(stretch);
    const QImage shown = Shown();
    for (const auto& [x, colour] : {std::pair{100, QColor(255, 0, 0)}, std::pair{300, QColor(0, 0, 255)}}) {
      for (const int y : {0, 13, 14, 285, 286, 299}) {
        const bool inPicture = stretch || (y >= 14 && y < 286);
        EXPECT_EQ(shown.pixelColor(x, y), inPicture ? colour : QColor(Qt::black)) << stretch << " " << x << "," << y;
      }
    }
  }
}

// Over a bright picture every text keeps a dark rim: the red half has no black of its own, so dark
// pixels in the title's box are the outline; the text's own pixels are still white, where they were.
TEST_F(PaneFixture, TextsKeepADarkOutlineOnAnyPicture) {
  model.SetTitle("CAM-1");
  model.SetPlacement({true, true, false, true, false, 0, 0, 400, 300});
  ShowHalves(model, 704, 480);
  const QImage shown = Shown();
  const QRect title(0, 0, 120, 28);
  const auto dark = [](const QColor& c) { return c.red() < 60 && c.green() < 60 && c.blue() < 60; };
  const auto white = [](const QColor& c) { return c == QColor(Qt::white); };
  EXPECT_GT(ui_test::CountPixels(shown, title, dark), 40);
  EXPECT_GT(ui_test::CountPixels(shown, title, white), 40);

  // The text in its place: the same white pixels as the text drawn alone.
  QImage plain(400, 300, QImage::Format_RGB32);
  plain.fill(Qt::black);
  {
    QPainter painter(&plain);
    painter.setFont(PaneFont());
    painter.setPen(Qt::white);
    painter.drawText(QRect(4, 4, 392, 20), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, "CAM-1");
  }
  for (int y = title.top(); y <= title.bottom(); ++y) {
    for (int x = title.left(); x <= title.right(); ++x) {
      if (plain.pixelColor(x, y) == QColor(Qt::white)) {
        EXPECT_EQ(shown.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;
      }
    }
  }
}

// Where OpenGL works (a display with Mesa), OpenGL panes without a picture show black on the screen,
// with their separators; one of them used to show white there while its framebuffer was right. The
// offscreen platform has no OpenGL: nothing to check there.
TEST(GlPaneTest, WithoutAPictureOpenGLPanesAreBlackOnTheScreen) {
  EnsureQtApplication();
  if (!OpenGLAvailable()) GTEST_SKIP() << "no OpenGL context on this platform";
  display::PaneGrid model;
  PaneGridWidget grid(model, true, nullptr, [] { return true; });
  grid.resize(802, 602);
  grid.FollowClientSize();
  model.SetLayout(2, 0);
  grid.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
  QTest::qWait(300);
  const QImage screen = grid.screen()->grabWindow(grid.winId()).toImage().convertToFormat(QImage::Format_RGB32);
  for (const QPoint centre : {QPoint(200, 150), QPoint(600, 150), QPoint(200, 450), QPoint(600, 450)}) {
    EXPECT_EQ(screen.pixelColor(centre), QColor(Qt::black)) << centre.x() << "," << centre.y();
  }
  EXPECT_EQ(screen.pixelColor(401, 150), QColor(Qt::white));  // pane 1's separator
}

TEST(PaneGridWidgetTest, PaneWidgetsFollowTheModelsPlacementsInsideTheBorder) {
  EnsureQtApplication();
  display::PaneGrid model;
  PaneGridWidget grid(model, false, nullptr);
  grid.resize(1001 + 2, 701 + 2);
  grid.FollowClientSize();
  model.SetLayout(2, 0);
  EXPECT_EQ(grid.View(0)->Widget().geometry(), QRect(1, 1, 500, 350));
  EXPECT_EQ(grid.View(1)->Widget().geometry(), QRect(501, 1, 501, 350));
  EXPECT_EQ(grid.View(3)->Widget().geometry(), QRect(501, 351, 501, 351));
  EXPECT_FALSE(grid.View(4)->Widget().isVisibleTo(&grid));

  grid.resize(702, 702);
  grid.FollowClientSize();
  model.SetLayout(3, 0);
  EXPECT_EQ(grid.View(2)->Widget().geometry(), QRect(1 + 466, 1, 234, 233));
  EXPECT_EQ(grid.View(8)->Widget().geometry(), QRect(1 + 466, 1 + 466, 234, 234));
  EXPECT_TRUE(grid.View(8)->Widget().isVisibleTo(&grid));

  // Paging on from pane 12 wraps to 0.
  model.SetLayout(2, 12);
  model.SetLayout(2, -1);
  EXPECT_TRUE(grid.View(0)->Widget().isVisibleTo(&grid));
  EXPECT_FALSE(grid.View(12)->Widget().isVisibleTo(&grid));

  int clicked = -1;
  grid.SetDoubleClickHandler([&](int index) { clicked = index; });
  QTest::mouseDClick(&grid.View(3)->Widget(), Qt::LeftButton);
  EXPECT_EQ(clicked, 3);
}

TEST(PaneGridWidgetTest, FailedOpenGLProbeGivesPlainPanes) {
  EnsureQtApplication();
  display::PaneGrid model;
  int probes = 0;
  const auto failing = [&] {
    ++probes;
    return false;
  };
  PaneGridWidget accelerated(model, true, nullptr, failing);
  EXPECT_EQ(probes, 1);
  EXPECT_FALSE(accelerated.UsesOpenGlPanes());
  for (int i = 0; i < display::PaneGrid::kPanes; ++i) EXPECT_FALSE(accelerated.View(i)->IsOpenGl()) << i;

  display::PaneGrid plainModel;
  PaneGridWidget plain(plainModel, false, nullptr, failing);
  EXPECT_EQ(probes, 1);  // plain panes asked for: no probe
  EXPECT_FALSE(plain.View(97)->IsOpenGl());
}

TEST(PaneGridWidgetTest, RealProbeOnTheOffscreenPlatformFallsBackQuietly) {
  EnsureQtApplication();
  display::PaneGrid model;
  PaneGridWidget grid(model, true, nullptr);
  grid.resize(402, 302);
  grid.show();
  model.SetLayout(2, 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(grid.UsesOpenGlPanes(), grid.View(0)->IsOpenGl());
}

}  // namespace

}  // namespace orvanto::ui
