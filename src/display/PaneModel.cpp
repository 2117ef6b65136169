/*
 * Holds one pane's state, shared by the playback thread and the UI under one std::mutex. The frame
 * path gets the back buffer, decodes into it and calls ShowPicture, which swaps front and back and
 * then notifies the redraw observer outside the lock. Painters and TakeStill read only the front
 * buffer and frontStride_. ClearPictureLocked is the common reset for Clear, ClearPicture and
 * ShowNoVideo, and it expects the lock to be held already.
 */
#include "display/PaneModel.h"

#include <cstring>

namespace orvanto::display {

PaneModel::PaneModel(int index) : index_(index) { stride_ = description_.width * bitsPerPixel_ / 8; }

void PaneModel::AllocateBuffers() {
  // Callers hold the lock; both buffers are made together, so back_ alone tells whether they
  // exist.
  if (!back_) {
    back_ = std::make_unique<uint8_t[]>(BufferBytes());
    front_ = std::make_unique<uint8_t[]>(BufferBytes());
  }
}

bool PaneModel::Clear() {
  std::lock_guard lock(mutex_);
  title_.clear();
  stateText_.clear();
  ClearPictureLocked();
  return true;
}

void PaneModel::ClearPicture() {
  std::lock_guard lock(mutex_);
  ClearPictureLocked();
}

void PaneModel::ClearPictureLocked() {
  showingPicture_ = false;
  noVideo_ = false;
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
  // Recomputed from the kept width, undoing any Resize since the last description.
  stride_ = width * bitsPerPixel_ / 8;
}

uint8_t* PaneModel::GetFrameBuffer() {
  std::lock_guard lock(mutex_);
  AllocateBuffers();
  return back_.get();
}

void PaneModel::Resize(int width, int /*height*/) {
  std::lock_guard lock(mutex_);
  // Height is unused; the new row length applies from the next ShowPicture, which copies it into
  // frontStride_.
  stride_ = width * bitsPerPixel_ / 8;
}

void PaneModel::SetBitsPerPixel(int bits) {
  std::lock_guard lock(mutex_);
  if (bits == bitsPerPixel_) return;
  bitsPerPixel_ = bits;
  stride_ = description_.width * bits / 8;
  // BufferBytes grows with depth (1,244,160 bytes at 24 bits, 1,658,880 at 32), so buffers sized
  // for the old depth cannot be kept.
  back_.reset();  // reallocated at the new depth
  front_.reset();
  showingPicture_ = false;
}

void PaneModel::Redraw() {
  RedrawObserver observer;
  {
    std::lock_guard lock(mutex_);
    ++redrawCount_;
    // The observer runs after the lock is released: std::mutex is not recursive, so an observer
    // that reads the pane would otherwise deadlock.
    observer = redrawObserver_;
  }
  if (observer) {
    observer(index_);
  }
}

void PaneModel::ShowPicture(const PictureDescription& description) {
  {
    std::lock_guard lock(mutex_);
    AllocateBuffers();
    description_ = description;
    showingPicture_ = true;
    // A real picture ends the "No video" state.
    noVideo_ = false;
    std::swap(front_, back_);
    // The front keeps the stride it was written with, even if Resize later changes stride_ for the
    // next picture.
    frontStride_ = stride_;
  }
  Redraw();
}

void PaneModel::WithShownPicture(const Painter& paint) const {
  std::lock_guard lock(mutex_);
  paint(showingPicture_ ? front_.get() : nullptr, description_, frontStride_);
}

int PaneModel::Stride() const {
  std::lock_guard lock(mutex_);
  return stride_;
}

PictureDescription PaneModel::Description() const {
  std::lock_guard lock(mutex_);
  return description_;
}

void PaneModel::SetPictureFormat(int width, int height, uint8_t ips) {
  std::lock_guard lock(mutex_);
  description_.width = width;
  description_.height = height;
  description_.ips = ips;
}

std::string PaneModel::Title() const {
  std::lock_guard lock(mutex_);
  return title_;
}

void PaneModel::SetTitle(std::string title) {
  std::lock_guard lock(mutex_);
  title_ = std::move(title);
}

std::string PaneModel::StateText() const {
  std::lock_guard lock(mutex_);
  return stateText_;
}

void PaneModel::SetStateText(std::string text) {
  std::lock_guard lock(mutex_);
  stateText_ = std::move(text);
}

bool PaneModel::ShowingPicture() const {
  std::lock_guard lock(mutex_);
  return showingPicture_;
}

void PaneModel::ShowNoVideo() {
  {
    std::lock_guard lock(mutex_);
    ClearPictureLocked();
    noVideo_ = true;
  }
  Redraw();
}

bool PaneModel::NoVideo() const {
  std::lock_guard lock(mutex_);
  return noVideo_;
}

uint16_t PaneModel::StreamCode() const {
  std::lock_guard lock(mutex_);
  return streamCode_;
}

void PaneModel::SetStreamCode(uint16_t code) {
  std::lock_guard lock(mutex_);
  streamCode_ = code;
}

std::string PaneModel::SnapshotName() const {
  std::lock_guard lock(mutex_);
  return showingPicture_ ? display::SnapshotName(index_, description_) : std::string();
}

// Copied under the lock and saved without it, so that the frame path never waits for the disk.
std::optional<Still> PaneModel::TakeStill() const {
  std::lock_guard lock(mutex_);
  // Read once, so the bounds checks and the recorded depth agree.
  const int bits = bitsPerPixel_.load();
  const auto rows = static_cast<size_t>(description_.height);
  // These checks keep the copy inside the buffer. For example, 720 x 576 at 32 bits needs a stride
  // of at least 2880 and copies 2880 x 576 = 1,658,880 bytes, exactly BufferBytes.
  if (!showingPicture_ || !front_ || description_.width <= 0 || description_.height <= 0 ||
      frontStride_ < description_.width * bits / 8 || static_cast<size_t>(frontStride_) * rows > BufferBytes()) {
    return std::nullopt;
  }
  Still still;
  still.pane = index_;
  still.description = description_;
  still.bitsPerPixel = bits;
  still.stride = frontStride_;
  still.pixels.assign(front_.get(), front_.get() + static_cast<size_t>(frontStride_) * rows);
  return still;
}

bool PaneModel::SaveBitmap(const std::string& path, int width, int height, const ScaledBitmapWriter& writeScaled,
                           std::string& reason) const {
  const std::optional<Still> still = TakeStill();
  if (!still) {
    reason = "the pane shows no picture";
    return false;
  }
  return display::SaveBitmap(*still, path, width, height, writeScaled, reason);
}

void PaneModel::SetRedrawObserver(RedrawObserver observer) {
  std::lock_guard lock(mutex_);
  redrawObserver_ = std::move(observer);
}

uint64_t PaneModel::RedrawCount() const {
  std::lock_guard lock(mutex_);
  return redrawCount_;
}

PaneModel::Placement PaneModel::GetPlacement() const {
  std::lock_guard lock(mutex_);
  return placement_;
}

void PaneModel::SetPlacement(const Placement& placement) {
  std::lock_guard lock(mutex_);
  placement_ = placement;
}

}  // namespace orvanto::display
