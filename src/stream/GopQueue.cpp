/*
 * Keeps sixteen per-channel FIFOs of owned GOPs behind one mutex. Push files a GOP under the
 * channel in its header, Front and At look without taking ownership, and PopFront moves the front
 * GOP out to the caller. Size, Total and Clear report or empty the lists, and each per-channel
 * method rejects channels outside 0..15 before taking the lock.
 */
#include "stream/GopQueue.h"

#include "foundation/Diagnostics.h"

namespace orvanto::stream {

GopQueue::~GopQueue() { Clear(); }

int GopQueue::Push(std::unique_ptr<Gop> gop) {
  if (!gop) {
    return 0;
  }
  // The channel is read before locking; for an invalid one the GOP is deleted when gop goes out of
  // scope at the return.
  const int ch = gop->hdr().ch;
  if (!ValidChannel(ch)) {
    foundation::diag::Write("GopQueue::Push invalid ch:%d\n", ch);
    return -1;
  }
  std::lock_guard lock(mutex_);
  queues_[ch].push_back(std::move(gop));
  return 0;
}

Gop* GopQueue::Front(int ch) { return At(ch, 0); }

Gop* GopQueue::At(int ch, size_t index) {
  if (!ValidChannel(ch)) {
    return nullptr;
  }
  std::lock_guard lock(mutex_);
  return index < queues_[ch].size() ? queues_[ch][index].get() : nullptr;
}

std::unique_ptr<Gop> GopQueue::PopFront(int ch) {
  if (!ValidChannel(ch)) {
    return nullptr;
  }
  std::lock_guard lock(mutex_);
  if (queues_[ch].empty()) {
    return nullptr;
  }
  std::unique_ptr<Gop> gop = std::move(queues_[ch].front());
  queues_[ch].pop_front();
  return gop;
}

int GopQueue::Size(int ch) {
  if (!ValidChannel(ch)) {
    return 0;
  }
  std::lock_guard lock(mutex_);
  return static_cast<int>(queues_[ch].size());
}

int GopQueue::Total() {
  int total = 0;
  for (int ch = 0; ch < kChannels; ++ch) {
    total += Size(ch);
  }
  return total;
}

void GopQueue::Clear() {
  // Callers clear only while no tick runs; the lock costs nothing and keeps a stray caller safe.
  std::lock_guard lock(mutex_);
  for (auto& queue : queues_) {
    queue.clear();
  }
}

}  // namespace orvanto::stream
