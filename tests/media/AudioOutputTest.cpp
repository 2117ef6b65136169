/*
 * Tests AudioOutput, which keeps a ring of 16-bit sound in an audio device and writes, refills and
 * reports free space in it, plus the clock-driven NullAudioDevice and the SDL device on its dummy
 * driver. Most tests go through FakeOutput, which hands AudioOutput a factory that opens a
 * FakeAudioDevice, so a test can read the ring, move the play position and make writes or status
 * reads fail. Configure must come first: it opens the device and sizes the ring. Before it, and
 * after a Configure that drops the ring, Start, Play, Write and Stop all fail.
 */
#include "media/AudioOutput.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include "media/FakeAudioDevice.h"
#include "media/NullAudioDevice.h"
#include "media/SdlAudioDevice.h"

namespace orvanto::media {

namespace {

using media_test::FakeAudioDevice;

// An output over fake devices; `device` is the one opened last.
struct FakeOutput {
  FakeOutput()
      : output([this](const AudioFormat& format, uint32_t bytes) -> std::unique_ptr<AudioDevice> {
          // Counts every open attempt, refused ones included, so a test can tell whether Configure
          // reached the factory at all.
          ++opened;
          if (refuse) return nullptr;
          auto fake = std::make_unique<FakeAudioDevice>(format, bytes);
          // A raw pointer into the device that AudioOutput now owns.
          device = fake.get();
          return fake;
        }) {}

  bool Configure(int channels, int rate) { return output.Configure(channels, rate); }

  FakeAudioDevice* device = nullptr;
  int opened = 0;
  bool refuse = false;
  // Declared after the fields its factory touches, so they are constructed before it and destroyed
  // after it.
  AudioOutput output;
};

std::vector<uint8_t> Pattern(size_t count) {
  std::vector<uint8_t> bytes(count);
  // Values 1, 2, 3 and on, wrapping after 255, so a misplaced byte shows in the comparison.
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i + 1);
  return bytes;
}

TEST(AudioOutput, RingHoldsTwoSecondsAndRefillWritesAQuarterOfSilence) {
  struct Case {
    int channels, rate, usedChannels, bufferBytes, silenceBytes;
  };
  // The ring is two seconds of 16-bit sound: rate × 2 s × used channels × 2 bytes, e.g. 8000 × 2 ×
  // 1 × 2 = 32000. A channel count above 2 is made even (3 → 4, 9 → 10), and the silence is a
  // quarter of the ring (32000 → 8000).
  for (const Case& c : {Case{1, 8000, 1, 32000, 8000}, Case{1, 16000, 1, 64000, 16000}, Case{2, 8000, 2, 64000, 16000},
                        Case{3, 8000, 4, 128000, 32000}, Case{9, 8000, 10, 320000, 80000}}) {
    SCOPED_TRACE(testing::Message() << c.channels << " channels at " << c.rate);
    FakeOutput fake;
    ASSERT_TRUE(fake.Configure(c.channels, c.rate));
    EXPECT_EQ(fake.output.SampleRate(), c.rate);
    EXPECT_EQ(fake.device->Format().channels, c.usedChannels);
    EXPECT_EQ(fake.device->Format().bitsPerSample, 16);
    EXPECT_EQ(fake.device->BufferBytes(), static_cast<uint32_t>(c.bufferBytes));
    EXPECT_EQ(fake.output.FreeSpace(), c.bufferBytes);

    const std::vector<uint8_t> noise(fake.device->BufferBytes(), 0x55);
    // Leaves the write cursor two bytes short of the end. Silence starting at 0, rather than at
    // that cursor, shows that Refill rewinds before writing.
    ASSERT_TRUE(fake.output.Write(noise.data(), static_cast<int>(noise.size()) - 2));
    fake.output.Refill();
    // Silence from 0 up to the write cursor, the old bytes after it.
    const std::vector<uint8_t> ring = fake.device->Contents();
    EXPECT_EQ(std::count(ring.begin(), ring.begin() + c.silenceBytes, 0), c.silenceBytes);
    EXPECT_EQ(ring[c.silenceBytes], 0x55);
    EXPECT_EQ(fake.output.FreeSpace(), c.bufferBytes - c.silenceBytes);
  }
}

TEST(AudioOutput, TenChannelsOrNegativeFailAndKeepTheRing) {
  FakeOutput fake;
  ASSERT_TRUE(fake.Configure(1, 8000));
  FakeAudioDevice* first = fake.device;
  // 9 channels succeed as 10 in the test above, but asking for 10 or more, or a negative count,
  // fails before the factory is called. The old device, rate and ring stay usable.
  for (int channels : {10, 11, -1}) {
    SCOPED_TRACE(channels);
    EXPECT_FALSE(fake.Configure(channels, 16000));
    EXPECT_EQ(fake.opened, 1);
    EXPECT_EQ(fake.device, first);
    EXPECT_EQ(fake.output.SampleRate(), 8000);
    EXPECT_TRUE(fake.output.Start());
  }
}

TEST(AudioOutput, NoRingWhenNoDeviceOpensOrTheFormatIsEmpty) {
  struct Case {
    int channels, rate;
    bool refuse;
  };
  // Unlike the test above, these failures come after the old ring is given up: Start and Play then
  // fail. SampleRate still reports the rate that was asked for.
  for (const Case& c : {Case{1, 8000, true}, Case{0, 8000, false}, Case{1, 0, false}, Case{1, -8000, false}}) {
    SCOPED_TRACE(testing::Message() << c.channels << " channels at " << c.rate);
    FakeOutput fake;
    ASSERT_TRUE(fake.Configure(1, 8000));
    fake.refuse = c.refuse;
    EXPECT_FALSE(fake.Configure(c.channels, c.rate));
    EXPECT_EQ(fake.output.SampleRate(), c.rate);
    EXPECT_FALSE(fake.output.Start());
    std::vector<uint8_t> samples(16, 1);
    EXPECT_FALSE(fake.output.Play(samples.data(), 16, false));
  }
}

TEST(AudioOutput, NothingWorksBeforeConfigure) {
  FakeOutput fake;
  // Little-endian 2000, so a ×10 amplification would change the first byte.
  std::vector<uint8_t> samples = {0xD0, 0x07};  // 2000
  EXPECT_FALSE(fake.output.Start());
  EXPECT_FALSE(fake.output.Play(samples.data(), 2, true));
  EXPECT_EQ(samples[0], 0xD0);  // not amplified either
  EXPECT_FALSE(fake.output.Stop());
  EXPECT_FALSE(fake.output.Write(samples.data(), 2));
  EXPECT_FALSE(fake.output.WriteSilence(2));
  EXPECT_EQ(fake.output.FreeSpace(), 0);
  fake.output.Refill();
  EXPECT_EQ(fake.output.SampleRate(), 0);
  EXPECT_EQ(fake.opened, 0);
}

TEST(AudioOutput, AmplificationMultipliesByTenWithinLimits) {
  const std::vector<int16_t> input = {2000, -2000, 100, -100, 0, 1638, 1639, -1638, -1639, 32767, -32768};
  // Each sample is multiplied by ten and clamped to [-16384, 16383]: 1638 → 16380, but 1639 →
  // 16390 → 16383, and -1639 → -16384.
  const std::vector<int16_t> expected = {16383, -16384, 1000, -1000, 0, 16380, 16383, -16380, -16384, 16383, -16384};
  FakeOutput fake;
  ASSERT_TRUE(fake.Configure(1, 8000));
  std::vector<int16_t> samples = input;
  const int bytes = static_cast<int>(samples.size() * 2);
  ASSERT_TRUE(fake.output.Play(reinterpret_cast<unsigned char*>(samples.data()), bytes, true));
  EXPECT_EQ(samples, expected);  // in place
  std::vector<int16_t> played(samples.size());
  // The ring starts at offset 0, so the first bytes of the device hold the amplified samples.
  std::memcpy(played.data(), fake.device->Contents().data(), static_cast<size_t>(bytes));
  EXPECT_EQ(played, expected);

  std::vector<int16_t> quiet = input;
  ASSERT_TRUE(fake.output.Play(reinterpret_cast<unsigned char*>(quiet.data()), bytes, false));
  EXPECT_EQ(quiet, input);
}

TEST(AudioOutput, WriteWrapsAtTheEndOfTheRing) {
  FakeOutput fake;
  ASSERT_TRUE(fake.Configure(1, 8000));
  // Puts the cursor 100 bytes before the end of the 32000-byte ring. The 256 bytes that follow
  // split into 100 at the end and 156 at the start, which leaves the cursor at 156.
  const std::vector<uint8_t> filler(32000 - 100, 0x11);
  ASSERT_TRUE(fake.output.Write(filler.data(), static_cast<int>(filler.size())));
  const std::vector<uint8_t> samples = Pattern(256);
  ASSERT_TRUE(fake.output.Write(samples.data(), 256));
  const uint8_t next = 0xAB;
  ASSERT_TRUE(fake.output.Write(&next, 1));  // lands at the cursor: 156

  const std::vector<uint8_t> ring = fake.device->Contents();
  EXPECT_TRUE(std::equal(samples.begin(), samples.begin() + 100, ring.end() - 100));
  EXPECT_TRUE(std::equal(samples.begin() + 100, samples.end(), ring.begin()));
  EXPECT_EQ(ring[156], 0xAB);
  // Still the filler from the first write: the wrapped write did not go past its own bytes.
  EXPECT_EQ(ring[157], 0x11);
}

TEST(AudioOutput, WriteRefusesWhatTheRingCannotTake) {
  FakeOutput fake;
  ASSERT_TRUE(fake.Configure(1, 8000));
  const std::vector<uint8_t> bytes(32001, 7);
  // Lengths above the ring, zero or negative are all refused.
  EXPECT_FALSE(fake.output.Write(bytes.data(), 32001));
  EXPECT_FALSE(fake.output.Write(bytes.data(), 0));
  EXPECT_FALSE(fake.output.Write(bytes.data(), -4));
  EXPECT_FALSE(fake.output.WriteSilence(32001));
  fake.device->failWrites = true;
  EXPECT_FALSE(fake.output.Write(bytes.data(), 10));
  // A failed device write leaves the cursor where it was.
  EXPECT_EQ(fake.output.FreeSpace(), 32000);  // cursor still at 0
  fake.device->failWrites = false;
  EXPECT_TRUE(fake.output.Write(bytes.data(), 32000));
  EXPECT_EQ(fake.device->Contents(), std::vector<uint8_t>(32000, 7));
}

TEST(AudioOutput, FreeSpaceRunsFromTheWriteCursorToThePlayPosition) {
  struct Case {
    uint32_t cursor, play;
    std::optional<uint32_t> write;
    int expected;
  };
  // Free space runs from the cursor forward to the play position around the ring: 1000 → 5000
  // gives 4000, and 5000 → 1000 gives 32000 − 5000 + 1000 = 28000. Equal positions mean a full
  // ring (0), except when both are at 0, which means the whole ring is free. With a device write
  // position of 400 reported, the result is 0.
  const Case cases[] = {
      {0, 0, std::nullopt, 32000},  // everything at 0: the whole ring
      {0, 0, 400, 0},               // the device has moved on
      {1000, 5000, std::nullopt, 4000},
      {5000, 1000, std::nullopt, 28000},
      {3000, 3000, std::nullopt, 0},
      {31998, 0, std::nullopt, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cursor " << c.cursor << " play " << c.play);
    FakeOutput fake;
    ASSERT_TRUE(fake.Configure(1, 8000));
    if (c.cursor > 0) {
      ASSERT_TRUE(fake.output.WriteSilence(static_cast<int>(c.cursor)));
    }
    fake.device->SetPlayPosition(c.play);
    // An empty optional leaves the fake's reported write position as it would be by default.
    fake.device->writePosition = c.write;
    EXPECT_EQ(fake.output.FreeSpace(), c.expected);
  }
}

TEST(AudioOutput, StopRewindsPlayPositionAndWriteCursor) {
  FakeOutput fake;
  ASSERT_TRUE(fake.Configure(1, 8000));
  ASSERT_TRUE(fake.output.Start());
  EXPECT_TRUE(fake.device->playing);
  ASSERT_TRUE(fake.output.WriteSilence(500));
  fake.device->SetPlayPosition(1234);
  ASSERT_TRUE(fake.output.Stop());
  EXPECT_FALSE(fake.device->playing);
  // The whole ring is free again, so both the cursor and the play position went back to 0.
  EXPECT_EQ(fake.output.FreeSpace(), 32000);
}

TEST(AudioOutput, RefillKeepsAPlayingRingPlaying) {
  FakeOutput fake;
  ASSERT_TRUE(fake.Configure(1, 8000));
  ASSERT_TRUE(fake.output.Start());
  fake.device->SetPlayPosition(6000);
  fake.output.Refill();
  // Refill stops the device once and plays it again (the second play after Start's). The free
  // space of 32000 − 8000 fits a play position rewound to 0 and a cursor after a quarter of
  // silence.
  EXPECT_EQ(fake.device->stops, 1);
  EXPECT_EQ(fake.device->plays, 2);
  EXPECT_TRUE(fake.device->playing);
  EXPECT_EQ(fake.output.FreeSpace(), 32000 - 8000);
}

TEST(AudioOutput, LostDeviceIsLeftAloneAndReplacedByTheNextConfigure) {
  FakeOutput fake;
  ASSERT_TRUE(fake.Configure(1, 8000));
  ASSERT_TRUE(fake.output.WriteSilence(100));
  fake.device->lost = true;
  EXPECT_FALSE(fake.output.Start());
  // A lost device makes status reads fail: Start fails, and Refill leaves the cursor at 100.
  fake.output.Refill();  // cannot read the status: nothing happens
  EXPECT_EQ(fake.output.FreeSpace(), 32000 - 100);
  ASSERT_TRUE(fake.Configure(1, 16000));
  // The new Configure opens a second device and no longer uses the lost one.
  EXPECT_EQ(fake.opened, 2);
  EXPECT_FALSE(fake.device->lost);
  EXPECT_TRUE(fake.output.Start());
}

TEST(AudioOutput, PlayFromOneThreadWhileAnotherRefills) {
  FakeOutput fake;
  ASSERT_TRUE(fake.Configure(1, 8000));
  ASSERT_TRUE(fake.output.Start());
  // Play runs on its own thread while this one keeps stopping, refilling and starting. The only
  // check is that free space never goes negative.
  std::thread player([&] {
    std::vector<uint8_t> block(256, 3);
    for (int i = 0; i < 2000; ++i) fake.output.Play(block.data(), 256, true);
  });
  for (int i = 0; i < 200; ++i) {
    fake.output.Stop();
    fake.output.Refill();
    fake.output.Start();
  }
  player.join();
  EXPECT_GE(fake.output.FreeSpace(), 0);
}

// The null device's play position follows its clock at the byte rate, looping over the ring.
TEST(NullAudioDevice, PlayPositionFollowsTheClock) {
  using std::chrono::milliseconds;
  std::chrono::steady_clock::time_point now{};
  AudioFormat format;
  format.channels = 1;
  format.samplesPerSecond = 8000;
  NullAudioDevice device(format, 32000, [&] { return now; });
  // Set to 1 so that a GetPositions that never writes its outputs would fail the first check.
  uint32_t play = 1;
  uint32_t write = 1;
  const auto position = [&] {
    device.GetPositions(&play, &write);
    EXPECT_EQ(play, write);
    return play;
  };
  EXPECT_EQ(position(), 0u);
  now += milliseconds(300);
  EXPECT_EQ(position(), 0u);  // not playing
  ASSERT_TRUE(device.Play());
  now += milliseconds(500);
  // At 8000 samples of 2 bytes, the clock moves 16000 bytes a second: 500 ms gives 8000.
  EXPECT_EQ(position(), 8000u);
  now += milliseconds(1750);
  // 2.25 s of playing is 36000 bytes, and 36000 mod 32000 = 4000. The first 300 ms, before Play,
  // do not count.
  EXPECT_EQ(position(), 4000u);  // 2.25 s: once round the ring
  ASSERT_TRUE(device.Stop());
  now += milliseconds(500);
  EXPECT_EQ(position(), 4000u);
  ASSERT_TRUE(device.SetPlayPosition(100));
  ASSERT_TRUE(device.Play());
  now += std::chrono::microseconds(1000);
  // 1 ms is 16 bytes, so the position goes from 100 to 116.
  EXPECT_EQ(position(), 116u);
  // 32000 is one past the last offset of the ring, so it is refused.
  EXPECT_FALSE(device.SetPlayPosition(32000));
}

// With SDL's dummy driver (set by the test runner) the default device is SDL's; elsewhere it may be
// the null device. Either way the output works and the ring plays.
TEST(AudioOutput, DefaultDeviceConfiguresAndPlays) {
  AudioOutput output;
  ASSERT_TRUE(output.Configure(1, 8000));
  output.Refill();
  ASSERT_TRUE(output.Start());
  std::vector<uint8_t> block(256, 0);
  EXPECT_TRUE(output.Play(block.data(), 256, true));
  const int before = output.FreeSpace();
  // Waits up to about ten seconds, in 10 ms steps, for the play position to move free space.
  for (int i = 0; i < 1000 && output.FreeSpace() == before; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_NE(output.FreeSpace(), before) << "the play position never moved";
  EXPECT_TRUE(output.Stop());
  // A second Configure with a running ring is accepted, and the rate changes.
  ASSERT_TRUE(output.Configure(1, 16000));
  EXPECT_EQ(output.SampleRate(), 16000);
}

TEST(SdlAudioDevice, DummyDriverOpensAndPulls) {
  // Set before Open so that SDL picks its dummy driver.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  AudioFormat format;
  auto device = SdlAudioDevice::Open(format, 32000);
  ASSERT_NE(device, nullptr);
  // Starts as true so that the test only passes if GetStatus writes false.
  bool playing = true;
  ASSERT_TRUE(device->GetStatus(&playing));
  EXPECT_FALSE(playing);
  ASSERT_TRUE(device->Play());
  uint32_t play = 0;
  uint32_t write = 0;
  for (int i = 0; i < 1000 && play == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    device->GetPositions(&play, &write);
  }
  EXPECT_GT(play, 0u);
  // The pulled position must be even.
  EXPECT_EQ(play % 2, 0u);
  ASSERT_TRUE(device->Stop());
}

}  // namespace

}  // namespace orvanto::media
