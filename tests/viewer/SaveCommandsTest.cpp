// The "&BMP" and "&AVI" commands of the main-window model as a person meets them: the messages, the
// folder choice, where the files end up, and what happens to playback.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "viewer/PlaybackHarness.h"
#include "export/AviRecords.h"
#include "export/ScaledBitmap.h"
#include "foundation/Diagnostics.h"
#include "settings/StringTable.h"
#include "support/AviFiles.h"
#include "support/TestSupport.h"

namespace orvanto::playback {

using viewer::AviExport;
using viewer::SaveCommands;

namespace {

namespace fs = std::filesystem;
using S = PlayState;

// Fixture whose session saves into a scratch Documents folder through a recorded, switchable
// scaled-bitmap writer. The members are built in declaration order, and h comes after docs,
// scaledSizes and scaledWrites because Options() reads docs and its writer hook uses the other
// two.
class SaveCommandsTest : public ::testing::Test {
 protected:
  // The folder is made only after every member, the harness included, has been built; tests that
  // need it missing remove it themselves.
  SaveCommandsTest() { fs::create_directories(docs); }

  ViewerSession::Options Options() {
    ViewerSession::Options options = HeadlessOptions();
    options.save.documentsFolder = docs;
    // Each requested size is recorded before anything is written. With scaledWrites false the &&
    // stops before WriteScaledBitmap runs, so the save reports failure and no file is made, while
    // the size is still recorded.
    options.save.writeScaledBitmap = [this](const std::string& path, const foundation::PackedPicture& picture, int width,
                                            int height, std::string& reason) {
      scaledSizes.emplace_back(width, height);
      return scaledWrites && exporting::WriteScaledBitmap(path, picture, width, height, reason);
    };
    return options;
  }

  // Pane `pane` alone, showing a picture of width x height taken at `time`.
  void ShowAlone(int pane, int width, int height, const foundation::DateTime& time, uint8_t ips = 0) {
    // Layout 1 with this pane first makes it the only visible pane, which both commands need.
    h.main.Panes().SetLayout(1, pane);
    display::PaneModel& p = *h.main.Panes().Pane(pane);
    p.Resize(width, height);
    // Stride times height bytes are filled with 0x80, so the frame buffer holds a complete
    // picture, row padding included.
    std::fill_n(p.GetFrameBuffer(), static_cast<size_t>(p.Stride()) * static_cast<size_t>(height), uint8_t{0x80});
    display::PictureDescription d;
    d.ch = pane;
    d.width = width;
    d.height = height;
    d.time = time;
    d.seconds = time.Seconds();
    d.microseconds = time.Microseconds();
    // ips defaults to 0; AviStartsAndStopsWithTheirMessages passes 3 as the rate code the export
    // takes.
    d.ips = ips;
    h.main.Panes().ShowPicture(d);
  }

  void OpenRecording() {
    // Recording(1, 1000, 4, 5) gives one channel with four one-second GOPs of five frames from
    // second 1000, in a file for a 4-channel recorder with channel mask 0x1.
    const std::string path = dir.File("src.backupdb");
    fixture::WriteBackupFile(path, Recording(1, 1000, 4, 5), 4, 0x1);
    h.Open(path);
    ASSERT_TRUE(h.Ctrl().IsOpen());
  }

  // Names are sorted so that comparing them with expected lists does not depend on the directory's
  // order.
  std::vector<std::string> Files(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Holds the time zone at UTC for the fixture's lifetime, so the times in file names built from
  // shotTime do not depend on the machine's zone.
  test::ScopedTimeZone utc{"UTC0"};
  test::TempDir dir;
  const std::string docs = dir.File("Documents");
  std::vector<std::pair<int, int>> scaledSizes;
  bool scaledWrites = true;
  PlaybackHarness h{Options()};
  const foundation::DateTime shotTime{2012, 5, 4, 13, 22, 5, 120000, true};
};

// A layout of 2 shows a 2x2 grid. Both commands refuse with the same message and write nothing.
TEST_F(SaveCommandsTest, BothCommandsWantOnePane) {
  OpenRecording();
  h.main.Panes().SetLayout(2, 0);
  h.main.RunCommand(viewer::Command::kBmp);
  h.main.RunCommand(viewer::Command::kAvi);
  EXPECT_EQ(h.ui.MessageTexts(), (std::vector<std::string>{"Please change to 1x1", "Please change to 1x1"}));
  EXPECT_TRUE(Files(docs).empty());
}

// A recording is open, but pane 0 shows no picture. Neither command shows a message or asks for a
// folder, since Requests stays empty, and nothing is written.
TEST_F(SaveCommandsTest, WithoutAPictureNothingHappens) {
  OpenRecording();
  h.main.Panes().SetLayout(1, 0);
  h.main.RunCommand(viewer::Command::kBmp);
  h.main.RunCommand(viewer::Command::kAvi);
  EXPECT_TRUE(h.ui.Requests().empty());
  EXPECT_TRUE(Files(docs).empty());
}

// With no recording and no picture, the snapshot does say why nothing happens, unlike the case
// above.
TEST_F(SaveCommandsTest, WithoutARecordingASnapshotSaysThereIsNothingToSave) {
  h.main.RunCommand(viewer::Command::kBmp);
  EXPECT_EQ(h.ui.MessageTexts(), std::vector<std::string>{"There is nothing to save: no recording is open."});
  EXPECT_TRUE(Files(docs).empty());
}

// Pane 3 at 2012-05-04 13:22:05.120, moved to the chosen folder: the message names where it is now.
TEST_F(SaveCommandsTest, SnapshotGoesToTheChosenFolder) {
  const std::string shots = dir.File("shots");
  fs::create_directories(shots);
  ShowAlone(3, 352, 240, shotTime);
  h.ui.ScriptAnswer(shots);
  h.main.RunCommand(viewer::Command::kBmp);
  // The channel in the name is the pane index plus one, so pane 3 gives CH-4. Milliseconds follow
  // the seconds, so 120000 microseconds give ".120".
  const std::string file = shots + "/DVR_CH-4_2012-05-04 13.22.05.120.bmp";
  EXPECT_TRUE(fs::exists(file));
  EXPECT_TRUE(Files(docs).empty());
  EXPECT_EQ(h.ui.MessageTexts(), std::vector<std::string>{"Captured '" + file + "'"});
  // The first request is the folder browser with empty text; the second is the "Captured" message.
  const auto requests = h.ui.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].kind, platform::ScriptedUi::RequestKind::kBrowseFolder);
  EXPECT_EQ(requests[0].text, "");
  // One scaled save at the picture's own size, 352 x 240.
  EXPECT_EQ(scaledSizes, (std::vector<std::pair<int, int>>{{352, 240}}));
}

TEST_F(SaveCommandsTest, ChoosingTheDocumentsFolderKeepsTheFileThereAndStillTells) {
  ShowAlone(0, 352, 240, shotTime);
  // A trailing slash still counts as the documents folder, so the file stays there and the message
  // is still shown.
  h.ui.ScriptAnswer(docs + "/");
  h.main.RunCommand(viewer::Command::kBmp);
  const std::string file = docs + "/DVR_CH-1_2012-05-04 13.22.05.120.bmp";
  EXPECT_EQ(Files(docs), std::vector<std::string>{"DVR_CH-1_2012-05-04 13.22.05.120.bmp"});
  EXPECT_EQ(h.ui.MessageTexts(), std::vector<std::string>{"Captured '" + file + "'"});
}

TEST_F(SaveCommandsTest, CancellingTheFolderChoiceLeavesNoFile) {
  ShowAlone(0, 352, 240, shotTime);
  // No answer stands for a cancelled folder choice: no file is left in the documents folder and no
  // message is shown.
  h.ui.ScriptAnswer(std::nullopt);
  h.main.RunCommand(viewer::Command::kBmp);
  EXPECT_TRUE(Files(docs).empty());
  EXPECT_TRUE(h.ui.MessageTexts().empty());
}

// A move that fails leaves the file in the documents folder, and the message says so.
TEST_F(SaveCommandsTest, AFailedMoveNamesTheDocumentsFolder) {
  ShowAlone(0, 352, 240, shotTime);
  // This folder does not exist, so the move fails and the file stays where it was first written.
  h.ui.ScriptAnswer(dir.File("no-such-folder"));
  h.main.RunCommand(viewer::Command::kBmp);
  EXPECT_EQ(h.ui.MessageTexts(),
            std::vector<std::string>{"Captured '" + docs + "/DVR_CH-1_2012-05-04 13.22.05.120.bmp'"});
}

TEST_F(SaveCommandsTest, FieldHeightPicturesAreSavedAtFrameHeight) {
  // A 704 x 240 picture has field height. The writer is asked for 704 x 480, and the BMP header,
  // past its 54 header bytes, says the same.
  ShowAlone(0, 704, 240, shotTime);
  h.ui.ScriptAnswer(docs);
  h.main.RunCommand(viewer::Command::kBmp);
  EXPECT_EQ(scaledSizes, (std::vector<std::pair<int, int>>{{704, 480}}));
  const std::string file = test::ReadAll(docs + "/DVR_CH-1_2012-05-04 13.22.05.120.bmp");
  ASSERT_GE(file.size(), 54u);
  EXPECT_EQ(test::BmpSize(file), std::make_pair(704, 480));
}

// The scaled save failing is no longer taken for success: "Failed.", no folder choice, no file.
TEST_F(SaveCommandsTest, AFailedSaveSaysFailedAndLeavesNoFile) {
  foundation::diag::Capture diagnostics;
  ShowAlone(0, 352, 240, shotTime);
  // Set after ShowAlone, so only the save itself fails.
  scaledWrites = false;
  h.main.RunCommand(viewer::Command::kBmp);
  EXPECT_EQ(h.ui.MessageTexts(), std::vector<std::string>{"Failed."});
  // The one request is the "Failed." message; no folder browser is opened.
  EXPECT_EQ(h.ui.Requests().size(), 1u);
  EXPECT_TRUE(Files(docs).empty());
}

TEST_F(SaveCommandsTest, SnapshotPausesPlayback) {
  OpenRecording();
  ShowAlone(0, 352, 240, shotTime);
  EXPECT_EQ(h.Ctrl().State(), S::kPlayingForward);
  // The folder choice is cancelled, yet playback stays paused; the pause comes from the command
  // itself, not from a finished save.
  h.ui.ScriptAnswer(std::nullopt);
  h.main.RunCommand(viewer::Command::kBmp);
  EXPECT_EQ(h.Ctrl().State(), S::kPaused);
}

// The export takes the pane's rate code and stream code; playback pauses around the start and goes on.
TEST_F(SaveCommandsTest, AviStartsAndStopsWithTheirMessages) {
  OpenRecording();
  // Rate code 3 and stream code 2 feed the AVI headers checked below. While the export runs, the
  // file carries a ".part" suffix.
  ShowAlone(0, 704, 480, shotTime, 3);
  h.main.Panes().Pane(0)->SetStreamCode(2);
  h.main.RunCommand(viewer::Command::kAvi);
  const std::string file = docs + "/DVR_CH-1_2012-05-04 13.22.05.120.avi";
  EXPECT_EQ(h.ui.MessageTexts(), std::vector<std::string>{"AVI Start"});
  EXPECT_TRUE(fs::exists(file + ".part"));
  EXPECT_EQ(h.Ctrl().State(), S::kPlayingForward);
  EXPECT_EQ(h.main.Save().Export().PaneIndex(), 0);
  EXPECT_TRUE(h.main.Panes().Pane(0)->Exporting());  // the pane shows its mark while the export runs

  // The second kAvi stops the export. The ".part" file is renamed to the final name, and PaneIndex
  // drops back to -1.
  h.main.RunCommand(viewer::Command::kAvi);
  EXPECT_EQ(h.ui.MessageTexts(), (std::vector<std::string>{"AVI Start", "Success."}));
  EXPECT_FALSE(h.main.Panes().Pane(0)->Exporting());
  EXPECT_EQ(Files(docs), std::vector<std::string>{"DVR_CH-1_2012-05-04 13.22.05.120.avi"});
  EXPECT_EQ(h.main.Save().Export().PaneIndex(), -1);
  const auto chunks = avitest::WalkChunks(file);
  // The main AVI header is read at the data of the first "avih" chunk.
  const auto avih = avitest::ReadRecord<exporting::MainAviHeader>(file, avitest::Find(chunks, "avih")[0].DataAt());
  EXPECT_EQ(avih.dwMicroSecPerFrame, 236406u);
  EXPECT_EQ(avih.dwWidth, 704u);
  const auto strf = avitest::Find(chunks, "strf");
  // Two stream formats, video then audio; the second one's format tag is checked.
  ASSERT_EQ(strf.size(), 2u);
  EXPECT_EQ(avitest::ReadRecord<exporting::WaveFormat>(file, strf[1].DataAt()).wFormatTag, 17);
}

// Starting the export does not resume a paused playback, and the export still runs.
TEST_F(SaveCommandsTest, APausedPlaybackStaysPausedAcrossTheStart) {
  OpenRecording();
  ShowAlone(0, 352, 240, shotTime);
  h.main.RunCommand(viewer::Command::kPause);
  h.main.RunCommand(viewer::Command::kAvi);
  EXPECT_EQ(h.Ctrl().State(), S::kPaused);
  EXPECT_TRUE(h.main.Save().Export().Running());
}

TEST_F(SaveCommandsTest, AviIsRefusedWhilePlayingBackward) {
  OpenRecording();
  h.Ticks(50);
  h.main.RunCommand(viewer::Command::kBackward);
  ASSERT_EQ(h.Ctrl().State(), S::kPlayingBackward);
  ShowAlone(0, 352, 240, shotTime);
  // Backward play refuses the export with "Failed.", and the detail names forward play. The play
  // state and the folder are left as they were.
  h.main.RunCommand(viewer::Command::kAvi);
  EXPECT_EQ(h.ui.MessageTexts(), std::vector<std::string>{"Failed."});
  EXPECT_NE(h.ui.Requests().back().detail.find("play forward"), std::string::npos);  // and why
  EXPECT_FALSE(h.main.Save().Export().Running());
  EXPECT_TRUE(Files(docs).empty());
  EXPECT_EQ(h.Ctrl().State(), S::kPlayingBackward);
}

// A missing documents folder is made; one that cannot be made says so, for both commands.
TEST_F(SaveCommandsTest, TheDocumentsFolderIsMadeOrTheFailureSaysWhy) {
  // With the folder removed, the snapshot makes it again and saves one file into it.
  fs::remove_all(docs);
  ShowAlone(0, 352, 240, shotTime);
  h.ui.ScriptAnswer(docs);
  h.main.RunCommand(viewer::Command::kBmp);
  EXPECT_EQ(Files(docs).size(), 1u);

  fs::remove_all(docs);
  // A plain file at the folder's path means the folder cannot be made. Each command then adds
  // exactly one message, "Failed.", and its detail names the path.
  std::ofstream(docs) << "a file where the folder should be";
  for (const viewer::Command command : {viewer::Command::kBmp, viewer::Command::kAvi}) {
    const size_t before = h.ui.MessageTexts().size();
    h.main.RunCommand(command);
    ASSERT_EQ(h.ui.MessageTexts().size(), before + 1) << viewer::InfoOf(command).name;
    EXPECT_EQ(h.ui.MessageTexts().back(), "Failed.");
    EXPECT_NE(h.ui.Requests().back().detail.find("'" + docs + "' cannot be made"), std::string::npos)
        << h.ui.Requests().back().detail;
  }
  EXPECT_FALSE(h.main.Save().Export().Running());
}

// A full disk while exporting: the export ends with "Failed." and the file stays as .part.
TEST_F(SaveCommandsTest, AnExportThatFailsWhileRunningSaysFailedAndKeepsThePart) {
  ShowAlone(0, 352, 240, shotTime);
  const std::string file = docs + "/DVR_CH-1_2012-05-04 13.22.05.120.avi";
  // The lambda runs under a 3,000,000-byte file-size limit. Up to 100 writes of 100,000 bytes, 10
  // MB in all, are tried, so a write fails before the loop ends. Every tenth frame is passed true.
  // Codes 1 and 2 tell which check failed; 0 means all held.
  const int outcome = test::RunWithFileSizeLimit(3000000, [&] {
    foundation::diag::Capture diagnostics;
    h.main.RunCommand(viewer::Command::kAvi);
    AviExport& avi = h.main.Save().Export();
    stream::FrameHeader frame;
    frame.ch = 0;
    frame.codec = 5;
    const std::vector<uint8_t> video(100000, 1);
    for (int i = 0; i < 100 && avi.Running(); ++i) avi.Write({frame, i % 10 == 0, video, {}});
    // Delivers the pending tasks, so the "Failed." message has arrived before the checks below.
    h.loop.DeliverPending();
    if (avi.Running()) return 1;
    if (h.ui.MessageTexts() != std::vector<std::string>{"AVI Start", "Failed."}) return 2;
    return 0;
  });
  EXPECT_EQ(outcome, 0);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(fs::exists(file + ".part"));
}

// The restricted product type speaks Japanese: the resource texts, "Captured" without the path.
TEST_F(SaveCommandsTest, JapaneseTexts) {
  // With the restricted product type, the messages come from the resource texts. The same kSaved
  // text is used for a snapshot and for a finished AVI. The texts are, in order: the 2x2 refusal,
  // a snapshot, the AVI start, the AVI stop and the failed scaled save.
  h.settings.SetProductType(settings::kRestrictedProductType);
  const auto text = [](int id) { return std::string(settings::ResourceText(id)); };
  OpenRecording();
  h.main.Panes().SetLayout(2, 0);
  h.main.RunCommand(viewer::Command::kBmp);
  ShowAlone(0, 352, 240, shotTime);
  h.ui.ScriptAnswer(docs);
  h.main.RunCommand(viewer::Command::kBmp);
  h.main.RunCommand(viewer::Command::kAvi);
  h.main.RunCommand(viewer::Command::kAvi);
  scaledWrites = false;
  h.main.RunCommand(viewer::Command::kBmp);
  EXPECT_EQ(h.ui.MessageTexts(), (std::vector<std::string>{text(settings::kChangeTo1x1), text(settings::kSaved),
                                                           text(settings::kAviStart), text(settings::kSaved),
                                                           text(settings::kFailed)}));
}

}  // namespace

}  // namespace orvanto::playback
