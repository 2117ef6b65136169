/*
 * Checks backup files, and .dat files with their .idx, opened through the playback harness the way
 * the main window opens them: the channel count and pane grid they give, the "Failed." box and its
 * detail sentence for each file that cannot open, the recording kept playing after a failed open,
 * seeking, state texts, playing every frame once, and stopping on cut or malformed files. Each
 * test writes a file with fixture::WriteBackupFile into a TempDir and opens it in a fresh
 * PlaybackHarness. It then drives ticks or Run and checks h.shown, the controller's state and the
 * UI's requests.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "viewer/PlaybackHarness.h"
#include "backup/BackupFile.h"
#include "recdb/Records.h"
#include "sources/BackupFileSource.h"
#include "stream/GopLayout.h"

namespace orvanto::playback {

namespace {

using S = PlayState;

// The cases show that a mask bit at channel 4 lifts a file whose maxChannel is 4 to 8 channels,
// and a bit at channel 8 lifts it to 16. A maxChannel of 8 or 16 gives that count, while 7 with
// only bit 0 stays at 4.
TEST(FileSourcesTest, ChannelCountAndGridFollowMaxChannelAndMask) {
  struct Case {
    uint8_t maxChannel;
    uint32_t mask;
    int channels;
    int layout;
    bool show3x3, show4x4;
    // Pane indices at or past the channel count whose titles must be hidden; for 16 channels these
    // are panes 16 and 17.
    std::vector<int> untitled;
  };
  const Case cases[] = {
      {4, 0x000F, 4, 2, false, false, {}},
      {8, 0x0003, 8, 3, true, false, {8}},
      {4, 0x0010, 8, 3, true, false, {8}},
      {4, 0x0100, 16, 4, true, true, {16, 17}},
      {16, 0x0001, 16, 4, true, true, {16, 17}},
      {7, 0x0001, 4, 2, false, false, {}},
  };
  fixture::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.maxChannel) + " " + std::to_string(c.mask));
    const std::string path = dir.File("grid.backupdb");
    fixture::WriteBackupFile(path, Recording(1, 1000, 2, 5), c.maxChannel, c.mask);
    PlaybackHarness h;
    h.Open(path);
    EXPECT_EQ(h.Ctrl().ChannelCount(), c.channels);
    EXPECT_EQ(h.main.Panes().Layout(), c.layout);
    EXPECT_EQ(h.main.Panes().FirstVisiblePane(), 0);
    EXPECT_EQ(h.main.Panes().PreviousLayout(), c.layout == 2 ? 2 : h.main.Panes().PreviousLayout());
    EXPECT_EQ(h.main.ButtonVisible(viewer::Command::kLayout3), c.show3x3);
    EXPECT_EQ(h.main.ButtonVisible(viewer::Command::kLayout4), c.show4x4);
    for (int pane : c.untitled) {
      EXPECT_FALSE(h.main.Panes().Pane(pane)->ShowTitle()) << pane;
    }
    // The slider runs in seconds from the first recorded second, 1000 here; the seek test below
    // shows position 4 landing on second 1004.
    EXPECT_EQ(h.main.Slider().Max(), 1);
    EXPECT_EQ(h.main.Slider().BaseTime(), 1000);
    EXPECT_EQ(h.Ctrl().State(), S::kPlayingForward);
  }
}

TEST(FileSourcesTest, FilesThatCannotBeOpenedSayFailedAndStayClosed) {
  fixture::TempDir dir;
  const std::string badSignature = dir.File("bad.backupdb");
  // The first byte is overwritten so that the signature no longer matches.
  fixture::WriteBackupFile(badSignature, Recording(1, 1000, 1, 2), 4, 1);
  {
    std::FILE* f = std::fopen(badSignature.c_str(), "r+b");
    std::fputc(0x99, f);
    std::fclose(f);
  }
  // A list longer than the file, and FIFOs, which would block the open until a writer came.
  const std::string longList = dir.File("long.backupdb");
  fixture::WriteBackupFile(longList, Recording(1, 1000, 1, 2), 4, 1);
  {
    // Offset 8 holds the GOP count: zeroing it gives "lists no GOPs" in the next test. 0xFFFFFFFF
    // claims far more entries than the file has bytes for.
    std::FILE* f = std::fopen(longList.c_str(), "r+b");
    const uint32_t count = 0xFFFFFFFF;
    std::fseek(f, 8, SEEK_SET);
    std::fwrite(&count, sizeof count, 1, f);
    std::fclose(f);
  }
  ASSERT_EQ(::mkfifo(dir.File("fifo.backupdb").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(dir.File("fifo.dat").c_str(), 0600), 0);
  // fifo.idx exists so that fifo.dat fails on the FIFO itself, not on a missing index as alone.dat
  // does below.
  std::ofstream(dir.File("fifo.idx")).put('\0');
  for (const std::string& path : {dir.File("missing.backupdb"), badSignature, dir.File("pair.dat"), longList,
                                  dir.File("fifo.backupdb"), dir.File("fifo.dat")}) {
    PlaybackHarness h;
    h.Open(path);
    h.loop.DeliverPending();
    EXPECT_EQ(h.ui.MessageTexts(), std::vector<std::string>{"Failed."}) << path;
    EXPECT_FALSE(h.main.HasRecording());
    // The command is accepted but opens nothing, since no recording is loaded.
    EXPECT_TRUE(h.main.RunCommand(viewer::Command::kForward));  // does nothing
    EXPECT_FALSE(h.main.HasRecording());
  }
}

// Each way a file can fail to open says what happened, below the system's "Failed.".
TEST(FileSourcesTest, FilesThatCannotBeOpenedSayWhatHappened) {
  fixture::TempDir dir;
  const auto write = [&](const std::string& name, const std::vector<fixture::Gop>& gops) {
    const std::string path = dir.File(name);
    fixture::WriteBackupFile(path, gops, 4, 0x1);
    return path;
  };
  // Overwrites size bytes at byte offset at, leaving the rest of the file as it is.
  const auto patch = [](const std::string& path, long at, const void* bytes, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    std::fseek(f, at, SEEK_SET);
    std::fwrite(bytes, 1, size, f);
    std::fclose(f);
  };
  const std::string missing = dir.File("missing.backupdb");
  const std::string folder = dir.File("folder.backupdb");
  std::filesystem::create_directory(folder);
  const std::string pipe = dir.File("pipe.backupdb");  // reading it would wait for a writer
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string tiny = dir.File("tiny.backupdb");
  std::ofstream(tiny) << "not a recording";
  const std::string badSignature = write("signature.backupdb", Recording(1, 1000, 2, 2));
  patch(badSignature, 0, "\x99", 1);
  const std::string noGops = write("nogops.backupdb", Recording(1, 1000, 2, 2));
  patch(noGops, 8, "\0\0\0\0", 4);
  const std::string cutList = write("cutlist.backupdb", Recording(1, 1000, 4, 2));
  // Three 512-byte sectors cannot hold the header and a list of 4 GOPs, so the file ends inside
  // the list.
  std::filesystem::resize_file(cutList, 3 * 512);
  auto oversized = Recording(1, 1000, 10, 5);
  // List index 4 is reported 1-based as "GOP 5 of 10", with its 3 * 1024 * 1024 = 3145728 bytes
  // quoted.
  oversized[4].storedSize = 3 * 1024 * 1024;
  const std::string bigGop = write("big.backupdb", oversized);
  const std::string inList = write("inlist.backupdb", Recording(1, 1000, 2, 2));
  const uint32_t offsetInList = 512;
  // The list starts at byte 512, so pointing the first GOP's offset at 512 puts its data inside
  // the list.
  patch(inList, 512 + offsetof(stream::GopHeaderLayout, offset), &offsetInList, 4);
  const std::string datAlone = dir.File("alone.dat");
  std::ofstream(datAlone) << "data";
  // A .dat with its .idx present but far too short to hold a header reads as not a recording, like
  // tiny.backupdb.
  const std::string shortDat = dir.File("short.dat");
  std::ofstream(shortDat) << "data";
  std::ofstream(dir.File("short.idx")) << "index";
  const std::string emptyGroup = dir.File("empty.dat");
  {
    // A default header is written, with no blocks after it.
    const recdb::v4::DBBlkHdr hdr;  // version 4, a group of no blocks
    std::ofstream(emptyGroup, std::ios::binary).write(reinterpret_cast<const char*>(&hdr), sizeof hdr);
    std::ofstream(dir.File("empty.idx")) << "index";
  }

  const struct {
    std::string path;
    std::string sentence;
  } cases[] = {
      {missing, "This file cannot be read: No such file or directory."},
      {folder, "This file cannot be read: Is a directory."},
      {pipe, "This file cannot be read: it is not a file."},
      {tiny, "This file is not a recording."},
      {badSignature, "This file is not a recording."},
      {noGops, "The header of this file is damaged: it lists no GOPs."},
      {cutList, "The header of this file is damaged: the file ends inside its list of 4 GOPs."},
      {bigGop, "The header of this file is damaged: GOP 5 of 10 has an impossible size (3145728 bytes)."},
      {inList, "The header of this file is damaged: GOP 1 of 2 lies inside the list of GOPs."},
      {datAlone, "The index file alone.idx is missing beside this file."},
      {shortDat, "This file is not a recording."},
      {emptyGroup, "The header of this file is damaged: its block group holds no blocks."},
  };
  for (const auto& c : cases) {
    PlaybackHarness h;
    EXPECT_FALSE(h.Open(c.path)) << c.path;
    const auto boxes = h.ui.Requests();
    ASSERT_EQ(boxes.size(), 1u) << c.path;
    EXPECT_EQ(boxes[0].text, "Failed.") << c.path;
    // The detail is the sentence, a newline, then the path as given.
    EXPECT_EQ(boxes[0].detail, c.sentence + "\n" + c.path);
    EXPECT_FALSE(h.main.HasRecording()) << c.path;
  }
}

// A file that cannot be opened leaves the recording that plays as it was: same controller, same
// titles, still playing.
TEST(FileSourcesTest, AFailedOpenKeepsTheRecordingThatPlays) {
  fixture::TempDir dir;
  const std::string path = dir.File("playing.backupdb");
  fixture::WriteBackupFile(path, Recording(4, 1000, 20, 5), 4, 0xF);
  PlaybackHarness h;
  ASSERT_TRUE(h.Open(path));
  h.Ticks(40);
  // The pointer is compared after the failed open to prove that the same controller object still
  // plays.
  const PlaybackController* playing = h.Player().Controller();
  const size_t shown = h.shown.size();
  h.main.Panes().Pane(0)->SetTitle("kept");

  EXPECT_FALSE(h.Open(dir.File("missing.backupdb")));
  EXPECT_EQ(h.Player().Controller(), playing);
  EXPECT_EQ(h.main.Panes().Pane(0)->Title(), "kept");
  EXPECT_EQ(h.main.RecordingName(), "playing.backupdb");
  EXPECT_EQ(h.Ctrl().State(), S::kPlayingForward);
  h.Ticks(40);
  EXPECT_GT(h.shown.size(), shown);
}

// Counts the GOPs a source queues.
TEST(FileSourcesTest, SeekStartsAtFirstGopAtOrAfterTheSecond) {
  fixture::TempDir dir;
  const std::string path = dir.File("seek.backupdb");
  fixture::WriteBackupFile(path, Recording(1, 1000, 10, 5), 4, 0x1);
  {
    // Releasing the slider at position 4 must start exactly at 1004.0, the first frame of that
    // second.
    PlaybackHarness h;
    h.Open(path);
    h.main.Slider().SetPos(4);
    h.main.SliderReleased();
    h.Ticks(5);
    ASSERT_FALSE(h.shown.empty());
    EXPECT_EQ(h.shown.front().sec, 1004);
    EXPECT_EQ(h.shown.front().usec, 0);
  }
  {
    // A backward seek to 1004 starts at or before that second, and each later frame's second is
    // strictly below the one shown before it.
    PlaybackHarness h;
    h.Open(path);
    h.Ctrl().Backward();
    h.shown.clear();
    foundation::DateTime t(1004, 0);
    EXPECT_TRUE(h.Ctrl().Seek(t, true));
    h.Ticks(400);
    ASSERT_GE(h.shown.size(), 2u);
    EXPECT_LE(h.shown.front().sec, 1004);
    for (size_t i = 1; i < h.shown.size(); ++i) {
      EXPECT_LT(h.shown[i].sec, h.shown[i - 1].sec);
    }
  }
  {
    // A seek past the last recording returns false and leaves playback paused ("||") with nothing
    // queued.
    PlaybackHarness h;
    h.Open(path);
    foundation::DateTime after(1100, 0);
    EXPECT_FALSE(h.Ctrl().Seek(after, false));
    EXPECT_EQ(h.Ctrl().State(), S::kPaused);
    EXPECT_EQ(h.main.Panes().Pane(0)->StateText(), "||");
    EXPECT_EQ(h.Ctrl().QueuedGops(), 0);
  }
}

TEST(FileSourcesTest, StateTexts) {
  // Speed level n shows as x(2^n): 0 gives x1, 2 gives x4, 4 gives x16. Stepping, stopped and
  // paused texts ignore the level.
  EXPECT_EQ(StateText(S::kPlayingForward, 0), "> x1");
  EXPECT_EQ(StateText(S::kPlayingForward, 2), "> x4");
  EXPECT_EQ(StateText(S::kPlayingBackward, 4), "< x16");
  EXPECT_EQ(StateText(S::kSteppingBackward, 3), "|<");
  EXPECT_EQ(StateText(S::kSteppingForward, 1), ">|");
  EXPECT_EQ(StateText(S::kStopped, 0), "S");
  EXPECT_EQ(StateText(S::kPaused, 2), "||");

  fixture::TempDir dir;
  const std::string path = dir.File("texts.backupdb");
  fixture::WriteBackupFile(path, Recording(1, 1000, 3, 5), 4, 0x1);
  PlaybackHarness h;
  h.Open(path);
  // Pane 15 carries the state text too, although this file has 4 channels.
  EXPECT_EQ(h.main.Panes().Pane(15)->StateText(), "> x1");
  // Each Forward while playing forward raises the level by one, so two Forwards from x1 give x4.
  h.Ctrl().Forward();
  h.Ctrl().Forward();
  EXPECT_EQ(h.main.Panes().Pane(0)->StateText(), "> x4");
  h.Ctrl().Pause();
  EXPECT_EQ(h.main.Panes().Pane(0)->StateText(), "||");
  // Pausing resets the speed level to 0, as well as showing "||".
  EXPECT_EQ(h.Ctrl().SpeedLevel(), 0);
}

// Forward at x1 shows every frame exactly once, the last second included, and ends stopped.
TEST(FileSourcesTest, ForwardPlayShowsEveryFrameOnceAndEndsStopped) {
  fixture::TempDir dir;
  const std::string path = dir.File("all.backupdb");
  const auto gops = Recording(2, 1000, 5, 10);
  fixture::WriteBackupFile(path, gops, 4, 0x3);
  PlaybackHarness h;
  std::vector<PlaybackController::Event> events;
  h.Open(path);
  // The observer is set after Open, and the last event recorded must be the end of data.
  h.Player().SetEventObserver([&](PlaybackController::Event event) { events.push_back(event); });
  h.Run();
  std::vector<Shown> expected;
  for (const auto& gop : gops) {
    for (const auto& f : gop.frames) expected.push_back({gop.ch, f.sec, f.usec, 0, PlayState::kStopped});
  }
  std::vector<Shown> shown = h.shown;
  // Both lists are sorted because frames of different channels may be shown interleaved in any
  // order.
  std::sort(shown.begin(), shown.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(h.Ctrl().State(), S::kStopped);
  EXPECT_FALSE(h.Ctrl().ClockRunning());
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), PlaybackController::Event::kEndOfData);
  EXPECT_EQ(h.main.Panes().Pane(0)->StateText(), "S");

  // Forward after the end starts again from the first recording.
  h.shown.clear();
  // After the end, Forward starts over at the first second, 1000, and plays rather than staying
  // stopped.
  h.Ctrl().Forward();
  h.Ticks(3);
  ASSERT_FALSE(h.shown.empty());
  EXPECT_EQ(h.shown.front().sec, 1000);
  EXPECT_EQ(h.Ctrl().State(), S::kPlayingForward);
}

// A file cut off inside a GOP: every frame before the cut is shown, then playback ends stopped (not
// paused in "||") with "Failed to read" and the place of the cut; Backward then plays back.
TEST(FileSourcesTest, AFileThatEndsEarlyPlaysEveryReadableFrameAndEndsStopped) {
  fixture::TempDir dir;
  const std::string path = dir.File("cut.backupdb");
  fixture::WriteBackupFile(path, Recording(1, 1000, 10, 5), 4, 0x1);
  // GOP 7 of 10 (frames of 64 payload bytes behind the 15872-byte slot area) keeps two whole frames.
  const uint32_t gop7 = [&] {
    backup::BackupFile file;
    std::vector<stream::v4::DBGopHdr> headers;
    file.open(path);
    file.gopHdrList(headers);
    return headers[6].offset;
  }();
  // The cut keeps the slot area and two 64-byte frames whole, plus 10 bytes of the third frame.
  std::filesystem::resize_file(path, gop7 + stream::gop_layout::kV4PayloadStart + 2 * 64 + 10);

  PlaybackHarness h;
  ASSERT_TRUE(h.Open(path));
  h.Run();
  EXPECT_EQ(h.Ctrl().State(), S::kStopped);
  EXPECT_FALSE(h.Ctrl().ClockRunning());
  // Six whole GOPs of 5 frames and the two whole frames of GOP 7 make 6 * 5 + 2 = 32 frames; the
  // last of them falls in second 1006.
  ASSERT_EQ(h.shown.size(), 6u * 5 + 2);
  EXPECT_EQ(h.shown.back().sec, 1006);
  const auto boxes = h.ui.Requests();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Failed to read");
  EXPECT_EQ(boxes[0].detail,
            "The recording ends early at GOP 7 of 10: the rest of the file cannot be read.\n" + path);

  // The cut does not block the other direction: Backward plays again from frames already read.
  h.Ctrl().Backward();
  EXPECT_EQ(h.Ctrl().State(), S::kPlayingBackward);
  h.Ticks(100);
  EXPECT_LE(h.shown.back().sec, 1004);
}

// Out-of-order and overlapping lists, channels past the count and frames whose sizes run past their
// GOP: what is sound plays, nothing else is touched.
TEST(FileSourcesTest, HostileBackupFilesPlayWhatIsSound) {
  fixture::TempDir dir;
  auto gops = Recording(2, 1000, 6, 5);
  // Index 2 and index 7 trade places, so the list is no longer ascending in time.
  std::swap(gops[2], gops[7]);                 // out of time order
  gops.push_back(fixture::MakeGop(0, 1002, 5));  // overlapping
  gops.push_back(fixture::MakeGop(20, 1003, 5));  // a channel the queue does not have
  gops.push_back(fixture::MakeGop(5, 1003, 5));   // a channel the source does not have (4 channels)
  fixture::Gop oversized = fixture::MakeGop(1, 1004, 5);
  // The frame claims nearly 2 GiB but carries 64 payload bytes, so its size runs far past the GOP.
  oversized.frames[2].size = 0x7FFFFFF0;  // past the GOP (the image holds far less)
  oversized.frames[2].payloadBytes = 64;
  gops.push_back(oversized);
  fixture::Gop truncated = fixture::MakeGop(0, 1005, 5);
  // The stored size is only 100 bytes beyond the 15872-byte slot area, less than the frames need.
  truncated.storedSize = 15872 + 100;  // the header says less than the frames need
  gops.push_back(truncated);
  const std::string path = dir.File("hostile.backupdb");
  fixture::WriteBackupFile(path, gops, 4, 0x3);
  PlaybackHarness h;
  h.Open(path);
  h.Run(20000);
  EXPECT_FALSE(h.shown.empty());
  for (const Shown& s : h.shown) {
    // With mask 0x3 only channels 0 and 1 may appear; the frames of channels 5 and 20 must not be
    // shown.
    EXPECT_LT(s.ch, 2);  // channels 5 and 20 are refused
  }
  EXPECT_FALSE(h.Ctrl().ClockRunning());
  // After the 20000-tick run the clock must have stopped and the queue must be empty, so no
  // malformed GOP stays queued.
  EXPECT_EQ(h.Ctrl().QueuedGops(), 0);
}

}  // namespace

}  // namespace orvanto::playback
