/*
 * Holds one pane's picture state behind a single lock: a back buffer the decoder fills, a front
 * buffer painters read, the description, the texts and the grid placement. GetFrameBuffer hands
 * out the back buffer. ShowPicture swaps it to the front, records its stride and then calls
 * Redraw, which notifies the observer. WithShownPicture lends the front buffer to a painter under
 * the lock. Changing the bit depth drops both buffers, and the next GetFrameBuffer or ShowPicture
 * allocates them again.
 */
#include "display/CPane.h"

#include <cstdio>
#include <cstring>

namespace WIN32_COMMON {

CPane::CPane(int index) : index_(index) { stride_ = description_.width * bitsPerPixel_ / 8; }

void CPane::AllocateBuffers() {
  // Both buffers are created together, so checking back_ covers front_; callers hold the lock.
  if (!back_) {
    back_ = std::make_unique<uint8_t[]>(BufferBytes());
    front_ = std::make_unique<uint8_t[]>(BufferBytes());
  }
}

bool CPane::Clear() {
  std::lock_guard lock(mutex_);
  showingPicture_ = false;
  title_.clear();
  stateText_.clear();
  streamCode_ = 0;
  const int width = description_.width;
  const int height = description_.height;
  const uint8_t ips = description_.ips;
  // Only the picture-specific fields go back to their defaults; size and rate code are carried
  // over.
  description_ = PictureDescription();
  description_.width = width;
  description_.height = height;
  description_.ips = ips;
  if (back_) {
    std::memset(back_.get(), 0, BufferBytes());
    std::memset(front_.get(), 0, BufferBytes());
  }
  stride_ = width * bitsPerPixel_ / 8;
  return true;
}

uint8_t* CPane::GetFrameBuffer() {
  std::lock_guard lock(mutex_);
  AllocateBuffers();
  return back_.get();
}

void CPane::Resize(int width, int /*height*/) {
  std::lock_guard lock(mutex_);
  // Only the row length changes; the description's width stays as it is until ShowPicture brings a
  // new description.
  stride_ = width * bitsPerPixel_ / 8;
}

void CPane::SetBitsPerPixel(int bits) {
  std::lock_guard lock(mutex_);
  if (bits == bitsPerPixel_) return;
  bitsPerPixel_ = bits;
  stride_ = description_.width * bits / 8;
  back_.reset();  // reallocated at the new depth
  front_.reset();
  showingPicture_ = false;
}

void CPane::Redraw() {
  RedrawObserver observer;
  {
    std::lock_guard lock(mutex_);
    ++redrawCount_;
    // The observer is copied under the lock and run after the lock is released, so it may call
    // back into the pane.
    observer = redrawObserver_;
  }
  if (observer) {
    observer(index_);
  }
}

void CPane::ShowPicture(const PictureDescription& description) {
  {
    std::lock_guard lock(mutex_);
    AllocateBuffers();
    description_ = description;
    showingPicture_ = true;
    std::swap(front_, back_);
    // The front keeps the stride it was written with, even if Resize later changes stride_ for the
    // next picture.
    frontStride_ = stride_;
  }
  Redraw();
}

void CPane::WithShownPicture(const Painter& paint) const {
  std::lock_guard lock(mutex_);
  paint(showingPicture_ ? front_.get() : nullptr, description_, frontStride_);
}

int CPane::Stride() const {
  std::lock_guard lock(mutex_);
  return stride_;
}

PictureDescription CPane::Description() const {
  std::lock_guard lock(mutex_);
  return description_;
}

void CPane::SetPictureFormat(int width, int height, uint8_t ips) {
  std::lock_guard lock(mutex_);
  description_.width = width;
  description_.height = height;
  description_.ips = ips;
}

std::string CPane::Title() const {
  std::lock_guard lock(mutex_);
  return title_;
}

void CPane::SetTitle(std::string title) {
  std::lock_guard lock(mutex_);
  title_ = std::move(title);
}

std::string CPane::StateText() const {
  std::lock_guard lock(mutex_);
  return stateText_;
}

void CPane::SetStateText(std::string text) {
  std::lock_guard lock(mutex_);
  stateText_ = std::move(text);
}

bool CPane::ShowingPicture() const {
  std::lock_guard lock(mutex_);
  return showingPicture_;
}

uint16_t CPane::StreamCode() const {
  std::lock_guard lock(mutex_);
  return streamCode_;
}

void CPane::SetStreamCode(uint16_t code) {
  std::lock_guard lock(mutex_);
  streamCode_ = code;
}

std::string CPane::SnapshotName() const {
  // Description copies under the lock, so this method takes none itself.
  const PictureDescription d = Description();
  char channel[16];
  std::snprintf(channel, sizeof channel, "CH-%d", index_ + 1);
  char name[96];
  // %.03d pads the milliseconds to three digits: 45678 microseconds gives "045". The channel
  // number is index + 1, so pane 0 is CH-1.
  std::snprintf(name, sizeof name, "%s_%s_%04d-%02d-%02d %02d.%02d.%02d.%.03d", "DVR", channel, d.time.Year(),
                d.time.Month(), d.time.Day(), d.time.Hour(), d.time.Minute(), d.time.Second(),
                d.microseconds / 1000);
  return name;
}

void CPane::SetRedrawObserver(RedrawObserver observer) {
  std::lock_guard lock(mutex_);
  redrawObserver_ = std::move(observer);
}

uint64_t CPane::RedrawCount() const {
  std::lock_guard lock(mutex_);
  return redrawCount_;
}

CPane::Placement CPane::GetPlacement() const {
  std::lock_guard lock(mutex_);
  return placement_;
}

void CPane::SetPlacement(const Placement& placement) {
  std::lock_guard lock(mutex_);
  placement_ = placement;
}

}  // namespace WIN32_COMMON
