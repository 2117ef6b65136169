/*
 * Exercises GopQueue, a per-channel first-in-first-out store of owned GOPs. Push takes a
 * unique_ptr and returns 0, or -1 for a channel outside 0 to 15. PopFront hands ownership back,
 * Front only looks, and Size and Total count one channel or all of them. Every reader returns null
 * or zero for an empty or invalid channel, and Clear and the destructor delete whatever is still
 * queued.
 */
#include <gtest/gtest.h>

#include <thread>

#include "foundation/Diagnostics.h"
#include "stream/GopQueue.h"

namespace orvanto::stream {

// Ownership is checked by the sanitizer build as well: a GOP deleted twice or never fails it there.

namespace {

// The capacity equals the header area, which EmptyGop in GopTest shows to be 1252 bytes, so these
// GOPs carry no payload; the offset field only serves as a marker that the tests read back to
// check order.
std::unique_ptr<Gop> MakeGop(uint8_t ch, uint32_t marker = 0) {
  auto gop = std::make_unique<Gop>(1252);
  gop->hdr().ch = ch;
  gop->hdr().offset = marker;
  return gop;
}

// Channel 15 is the highest valid channel, so an empty queue answers there with null rather than
// refusing the channel.
TEST(GopQueue, NewQueueIsEmpty) {
  GopQueue queue;
  EXPECT_EQ(queue.Total(), 0);
  EXPECT_EQ(queue.Front(0), nullptr);
  EXPECT_EQ(queue.PopFront(15), nullptr);
}

// Channel 3 keeps its own order, giving back 0, 1 and 2, while channel 0 holds its single GOP
// untouched; Total sums the channels, 3 + 1 = 4.
TEST(GopQueue, ChannelsAreFirstInFirstOut) {
  GopQueue queue;
  for (uint32_t i = 0; i < 3; ++i) {
    ASSERT_EQ(queue.Push(MakeGop(3, i)), 0);
  }
  ASSERT_EQ(queue.Push(MakeGop(0, 99)), 0);
  EXPECT_EQ(queue.Size(3), 3);
  EXPECT_EQ(queue.Size(0), 1);
  EXPECT_EQ(queue.Total(), 4);
  EXPECT_EQ(queue.Front(3)->hdr().offset, 0u);
  for (uint32_t i = 0; i < 3; ++i) {
    const auto gop = queue.PopFront(3);
    ASSERT_TRUE(gop);
    EXPECT_EQ(gop->hdr().offset, i);
  }
  EXPECT_EQ(queue.PopFront(3), nullptr);
  EXPECT_EQ(queue.Front(0)->hdr().offset, 99u);
}

TEST(GopQueue, NullIsIgnored) {
  GopQueue queue;
  // Push returns 0 for nullptr, the same as for a success, but queues nothing.
  EXPECT_EQ(queue.Push(nullptr), 0);
  EXPECT_EQ(queue.Total(), 0);
}

TEST(GopQueue, ChannelsOutsideTheSixteenAreRefused) {
  GopQueue queue;
  foundation::diag::Capture capture;
  EXPECT_EQ(queue.Push(MakeGop(16)), -1);  // deleted here: the leak checker would see it otherwise
  EXPECT_EQ(queue.Push(MakeGop(255)), -1);
  EXPECT_EQ(capture.Text(), "GopQueue::Push invalid ch:16\nGopQueue::Push invalid ch:255\n");
  EXPECT_EQ(queue.Total(), 0);
  // The readers treat -1, 16 and 1000 alike, as empty channels, and log nothing for them.
  for (const int ch : {-1, 16, 1000}) {
    EXPECT_EQ(queue.Front(ch), nullptr);
    EXPECT_EQ(queue.PopFront(ch), nullptr);
    EXPECT_EQ(queue.Size(ch), 0);
  }
}

TEST(GopQueue, ClearAndDestructionDeleteWhatIsQueued) {
  GopQueue queue;
  // Two GOPs go on each of the 16 channels, so Clear must delete 32 of them for the sanitizer
  // build to pass.
  for (uint8_t ch = 0; ch < 16; ++ch) {
    queue.Push(MakeGop(ch));
    queue.Push(MakeGop(ch));
  }
  queue.Clear();
  EXPECT_EQ(queue.Total(), 0);
  queue.Push(MakeGop(4));
  queue.Push(MakeGop(9));
  // The queue's destructor deletes the last two.
}

// The reader asserts offsets 0 to 1999 in order while the writer pushes concurrently, so
// interleaved Push and PopFront calls must keep FIFO order and lose nothing; Total is 0 after the
// join.
TEST(GopQueue, PushAndPopFromTwoThreads) {
  GopQueue queue;
  constexpr int kGops = 2000;
  std::thread reader([&queue] {
    uint32_t expected = 0;
    while (expected < kGops) {
      if (auto gop = queue.PopFront(7)) {
        ASSERT_EQ(gop->hdr().offset, expected++);
      } else {
        std::this_thread::yield();
      }
    }
  });
  for (uint32_t i = 0; i < kGops; ++i) {
    queue.Push(MakeGop(7, i));
  }
  reader.join();
  EXPECT_EQ(queue.Total(), 0);
}

}  // namespace

}  // namespace orvanto::stream
