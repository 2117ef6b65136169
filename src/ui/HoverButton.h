#pragma once
// The bitmap button of the transport and layout row: the left image at rest, the right image while the
// mouse rests on it or it is pressed.

#include <QAbstractButton>
#include <QPixmap>

namespace orvanto::ui {

class HoverButton final : public QAbstractButton {
 public:
  explicit HoverButton(QWidget* parent);

  // Takes the two-image bitmap of `bitmapId` and sizes the button to one image, keeping its place.
  int LoadBitmap(int bitmapId);
  int LoadBitmap(const QPixmap& bitmap);

  bool Hover() const { return hover_; }
  QSize ImageSize() const { return imageSize_; }
  // Whether the right (lit) image is the one drawn now.
  bool ShowsLitImage() const { return isDown() || hover_; }

  QSize sizeHint() const override { return imageSize_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  bool hover_ = false;
  bool bitmapLoaded_ = false;
  QSize imageSize_;
  QPixmap bitmap_;
};

}  // namespace orvanto::ui
