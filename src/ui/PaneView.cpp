/*
 * Shared painting and repaint plumbing for both pane kinds. The model's redraw observer may fire
 * on any thread. It goes through a shared RedrawLink, which posts a single custom event to a relay
 * QObject parented to the widget, and the relay calls update() on the UI thread. Paint takes the
 * shown picture inside the model's WithShownPicture callback and draws it, or black, followed by
 * the separators and the texts. The texts come from an OutlinedTexts cache of pre-rendered images.
 */
#include "ui/PaneView.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <mutex>

#include "display/Snapshot.h"

namespace orvanto::ui {

namespace {

// Registered once, at static initialisation, so every link and relay agree on the type.
const QEvent::Type kRedrawEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

// What a pane without a picture shows.
const QImage& NoPicture() {
  // A single black pixel, scaled by drawImage over whatever rectangle needs to be black.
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
    // If a request was already pending, the event on its way covers this one, so nothing more is
    // posted.
    if (pending.exchange(true)) return;
    // The mutex keeps posting and Detach apart, so once Detach returns no event is posted to a
    // relay that is being destroyed.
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
  // Parented to the widget, Qt deletes the relay with it, while the link lives on through the
  // shared pointer.
  RedrawRelay(QWidget& widget, RedrawLink& link) : QObject(&widget), widget_(widget), link_(link) {}

  bool event(QEvent* event) override {
    if (event->type() != kRedrawEventType) return QObject::event(event);
    // Pending is cleared before update(), so a request that arrives during the repaint posts a new
    // event rather than being merged into one already handled.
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
  // The lambda holds a copy of the shared pointer, not this, so a call that races the destructor
  // touches only the link.
  model_.SetRedrawObserver([link = link_](int) { link->Request(); });
}

PaneView::~PaneView() {
  // The observer is removed before the relay is detached, so a late request finds a null relay and
  // is dropped.
  model_.SetRedrawObserver(nullptr);
  link_->Detach();
}

QRect PictureRect(int width, int height, QSize paneSize, bool stretch) {
  // Stretching, or an unknown picture size, fills the whole pane.
  if (stretch || width <= 0 || height <= 0) return QRect(QPoint(0, 0), paneSize);
  const auto [shownWidth, shownHeight] = display::SnapshotSize(width, height);
  const QSize shown = QSize(shownWidth, shownHeight).scaled(paneSize, Qt::KeepAspectRatio);
  // Centred: if SnapshotSize gives 704 x 576 and the pane is 352 x 240, the shown size is 293 x
  // 240 at x = 29, y = 0.
  return QRect(QPoint((paneSize.width() - shown.width()) / 2, (paneSize.height() - shown.height()) / 2), shown);
}

void PaneView::SetStretchPicture(bool on) {
  stretch_ = on;
  widget_.update();
}

void PaneView::ReportDoubleClick() {
  if (doubleClicked_) doubleClicked_(model_.Index());
}

void PaneView::Paint(QPainter& painter) {
  const int w = widget_.width();
  const int h = widget_.height();
  const QRect pane(0, 0, w, h);
  const int bitsPerPixel = model_.BitsPerPixel();
  display::PictureDescription description;
  bool showing = false;
  model_.WithShownPicture([&](const uint8_t* picture, const display::PictureDescription& d, int stride) {
    // Copied out of the callback so the texts below can be laid out from them.
    description = d;
    showing = picture != nullptr;
    // The checks stop the image from reading past a buffer of kMaxWidth x kMaxHeight at this
    // depth; the product is taken in 64 bits so stride times height cannot overflow int.
    const bool fits = d.width > 0 && d.height > 0 && d.width <= display::PaneModel::kMaxWidth && d.height <= display::PaneModel::kMaxHeight &&
                      stride >= d.width * bitsPerPixel / 8 &&
                      int64_t{stride} * d.height <= int64_t{display::PaneModel::kMaxWidth} * display::PaneModel::kMaxHeight * bitsPerPixel / 8;
    if (!showing || !fits) {
      // Black as a picture is drawn: an OpenGL pane painted with solid fills alone showed white on
      // screen (its framebuffer held the right pixels), one drawn through an image never does.
      painter.drawImage(pane, NoPicture());
      return;
    }
    // The QImage wraps the picture's buffer without copying it, and is used only inside the
    // callback; 32 bits per pixel is read as RGB32 and any other depth as 24-bit BGR.
    const QImage image(picture, d.width, d.height, stride,
                       bitsPerPixel == 32 ? QImage::Format_RGB32 : QImage::Format_BGR888);
    const QRect target = PictureRect(d.width, d.height, pane.size(), stretch_);
    if (target != pane) painter.drawImage(pane, NoPicture());  // the bars
    painter.drawImage(target, image, image.rect());
  });

  // The title reads in a translucent band, which leaves the picture's own corner text visible below it.
  if (model_.ShowTitle()) painter.fillRect(QRect(0, 0, w, 24), QColor(0, 0, 0, 110));

  const display::PaneModel::Placement placement = model_.GetPlacement();
  painter.setPen(QPen(Qt::white, 2));
  // White 2-pixel lines along the top and left edges separate the panes from their neighbours;
  // panes in the top row or the left column draw none, so the grid's outer edge has no line.
  if (!placement.topRow) painter.drawLine(0, 0, w, 0);
  if (!placement.leftColumn) painter.drawLine(0, 0, 0, h);

  for (const PaneTextItem& item : PaneTexts(model_, description, showing, w, h, labels_)) {
    texts_.Draw(painter, item, font_);
  }
}

// The cache key is everything that changes the image except the rectangle's position, so a text
// that moves but keeps its size reuses its image.
void OutlinedTexts::Draw(QPainter& painter, const PaneTextItem& item, const QFont& font) {
  const qreal pixelRatio = painter.device()->devicePixelRatioF();
  const auto same = [&](const Entry& e) {
    return e.item.text == item.text && e.item.color == item.color && e.item.alignment == item.alignment &&
           e.item.boxed == item.boxed && e.item.rect.size() == item.rect.size() && e.pixelRatio == pixelRatio;
  };
  auto found = std::find_if(entries_.begin(), entries_.end(), same);
  if (found == entries_.end()) {
    constexpr size_t kKept = 8;  // a pane draws at most four texts at a time
    // The front entry is the one drawn least recently, so it is the one evicted.
    if (entries_.size() >= kKept) entries_.erase(entries_.begin());
    entries_.push_back({item, pixelRatio, Render(item, font, pixelRatio)});
    found = entries_.end() - 1;
  } else {
    // A hit is moved to the back, which keeps the most recently drawn entry last.
    std::rotate(found, found + 1, entries_.end());
    found = entries_.end() - 1;
  }
  painter.drawImage(item.rect.topLeft() - QPoint(1, 1), found->image);
}

QImage OutlinedTexts::Render(const PaneTextItem& item, const QFont& font, qreal pixelRatio) {
  // One pixel of margin on each side leaves room for the outline: a 312 x 20 rectangle at ratio 2
  // needs 628 x 44 device pixels.
  const QSize size = item.rect.size() + QSize(2, 2);
  QImage image(size * pixelRatio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(pixelRatio);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setFont(font);
  const int flags = item.alignment | Qt::TextSingleLine;
  const QRect place(QPoint(1, 1), item.rect.size());
  if (item.boxed) {
    // The box is the text's bounds widened by 4 pixels on each side and clipped to the image.
    const QRect text = painter.boundingRect(place, flags, item.text).adjusted(-4, 0, 4, 0) & QRect(QPoint(0, 0), size);
    painter.fillRect(text, item.color);
    painter.setPen(Qt::white);
    painter.drawText(place, flags, item.text);
    return image;
  }
  // The text is drawn dark at the eight neighbouring offsets first, then once in its colour on
  // top.
  painter.setPen(kOutline);
  for (const QPoint offset : {QPoint(-1, -1), QPoint(0, -1), QPoint(1, -1), QPoint(-1, 0), QPoint(1, 0),
                              QPoint(-1, 1), QPoint(0, 1), QPoint(1, 1)}) {
    painter.drawText(place.translated(offset), flags, item.text);
  }
  painter.setPen(item.color);
  painter.drawText(place, flags, item.text);
  return image;
}

}  // namespace orvanto::ui
