#include "ui/PaneView.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <atomic>
#include <mutex>

namespace orvanto::ui {

namespace {

const QEvent::Type kRedrawEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

// What a pane without a picture shows.
const QImage& NoPicture() {
  static const QImage black = [] {
    QImage image(1, 1, QImage::Format_RGB32);
    image.fill(Qt::black);
    return image;
  }();
  return black;
}

}  // namespace

// Carries repaint requests from any thread to the widget. Requests made while one is on its way are
// merged into it; after the widget is gone requests are ignored.
struct PaneView::RedrawLink {
  std::mutex mutex;
  QObject* relay = nullptr;
  std::atomic<bool> pending{false};

  void Request() {
    if (pending.exchange(true)) return;
    std::lock_guard lock(mutex);
    if (relay) QCoreApplication::postEvent(relay, new QEvent(kRedrawEventType));
  }
  void Detach() {
    std::lock_guard lock(mutex);
    relay = nullptr;
  }
};

class PaneView::RedrawRelay final : public QObject {
 public:
  RedrawRelay(QWidget& widget, RedrawLink& link) : QObject(&widget), widget_(widget), link_(link) {}

  bool event(QEvent* event) override {
    if (event->type() != kRedrawEventType) return QObject::event(event);
    link_.pending.store(false);
    widget_.update();
    return true;
  }

 private:
  QWidget& widget_;
  RedrawLink& link_;
};

QFont PaneFont() {
  QFont font(QStringLiteral("Arial"));
  font.setBold(true);
  int size = 16;
  font.setPixelSize(size);
  while (size > 8 && QFontMetrics(font).height() > 16) font.setPixelSize(--size);
  return font;
}

PaneView::PaneView(display::PaneModel& model, QWidget& widget)
    : model_(model), widget_(widget), font_(PaneFont()), link_(std::make_shared<RedrawLink>()) {
  link_->relay = new RedrawRelay(widget, *link_);
  model_.SetRedrawObserver([link = link_](int) { link->Request(); });
}

PaneView::~PaneView() {
  model_.SetRedrawObserver(nullptr);
  link_->Detach();
}

void PaneView::ReportDoubleClick() {
  if (doubleClicked_) doubleClicked_(model_.Index());
}

void PaneView::Paint(QPainter& painter) {
  const int w = widget_.width();
  const int h = widget_.height();
  const int bitsPerPixel = model_.BitsPerPixel();
  display::PictureDescription description;
  bool showing = false;
  model_.WithShownPicture([&](const uint8_t* picture, const display::PictureDescription& d, int stride) {
    description = d;
    showing = picture != nullptr;
    const bool fits = d.width > 0 && d.height > 0 && d.width <= display::PaneModel::kMaxWidth && d.height <= display::PaneModel::kMaxHeight &&
                      stride >= d.width * bitsPerPixel / 8 &&
                      int64_t{stride} * d.height <= int64_t{display::PaneModel::kMaxWidth} * display::PaneModel::kMaxHeight * bitsPerPixel / 8;
    if (!showing || !fits) {
      // Black as a picture is drawn: an OpenGL pane painted with solid fills alone showed white on
      // screen (its framebuffer held the right pixels), one drawn through an image never does.
      painter.drawImage(QRect(0, 0, w, h), NoPicture());
      return;
    }
    const QImage image(picture, d.width, d.height, stride,
                       bitsPerPixel == 32 ? QImage::Format_RGB32 : QImage::Format_BGR888);
    painter.drawImage(QRect(0, 0, w, h), image, image.rect());
  });

  const display::PaneModel::Placement placement = model_.GetPlacement();
  painter.setPen(QPen(Qt::white, 2));
  if (!placement.topRow) painter.drawLine(0, 0, w, 0);
  if (!placement.leftColumn) painter.drawLine(0, 0, 0, h);

  painter.setFont(font_);
  for (const PaneTextItem& item : PaneTexts(model_, description, showing, w, h, labels_)) {
    DrawOutlinedText(painter, item);
  }
}

// A one-pixel dark outline (the text drawn dark one pixel off in the eight directions) keeps the text
// legible on any picture; the text itself stands where and as it always has.
void DrawOutlinedText(QPainter& painter, const PaneTextItem& item) {
  const int flags = item.alignment | Qt::TextSingleLine;
  painter.setPen(kOutlineColor);
  for (const QPoint offset : {QPoint(-1, -1), QPoint(0, -1), QPoint(1, -1), QPoint(-1, 0), QPoint(1, 0),
                              QPoint(-1, 1), QPoint(0, 1), QPoint(1, 1)}) {
    painter.drawText(item.rect.translated(offset), flags, item.text);
  }
  painter.setPen(item.color);
  painter.drawText(item.rect, flags, item.text);
}

}  // namespace orvanto::ui
