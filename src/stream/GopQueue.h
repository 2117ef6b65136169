#pragma once
// The GOPs a playback controller has read but not yet played: one FIFO per channel (0..15).
// The queue owns what it holds; PopFront hands ownership to the caller.

#include <array>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>

#include "stream/Gop.h"

namespace orvanto::stream {

class GopQueue {
 public:
  static constexpr int kChannels = 16;

  GopQueue() = default;
  virtual ~GopQueue();
  GopQueue(const GopQueue&) = delete;
  GopQueue& operator=(const GopQueue&) = delete;

  // Queues the GOP under its header's channel: 0 (also for null), or -1 when the channel is 16 or
  // more (the GOP is then deleted).
  int Push(std::unique_ptr<Gop> gop);
  // The channel's front GOP, still owned by the queue; null when empty or no such channel.
  Gop* Front(int ch);
  // The channel's GOP `index` places behind the front (0: the front), still owned; null past the end.
  Gop* At(int ch, size_t index);
  std::unique_ptr<Gop> PopFront(int ch);
  int Size(int ch);
  int Total();  // channels summed one lock at a time
  void Clear();

 private:
  static bool ValidChannel(int ch) { return ch >= 0 && ch < kChannels; }

  std::mutex mutex_;
  std::array<std::deque<std::unique_ptr<Gop>>, kChannels> queues_;
};

}  // namespace orvanto::stream
