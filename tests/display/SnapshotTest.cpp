/*
 * Checks what a pane saves from the picture it shows: the size a snapshot is stored at, its name
 * from channel and time, a still that copies the pixels, and SaveBitmap. SaveBitmap writes the raw
 * bitmap first and then hands it to a ScaledBitmapWriter. The ShowPicture helper below fills the
 * back buffer and then shows it.
 */
#include "display/Snapshot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "display/PaneModel.h"
#include "display/RawBitmap.h"
#include "support/TestSupport.h"

namespace orvanto::display {

namespace {

// Shows a picture of width x height whose bytes count up from `first`.
void ShowPicture(PaneModel& pane, int width, int height, uint8_t first, const foundation::DateTime& time) {
  pane.Resize(width, height);
  uint8_t* buffer = pane.GetFrameBuffer();
  const size_t bytes = static_cast<size_t>(pane.Stride()) * static_cast<size_t>(height);
  // Byte i holds first + i mod 256 over Stride × height bytes, so any byte's value tells where it
  // came from.
  for (size_t i = 0; i < bytes; ++i) buffer[i] = static_cast<uint8_t>(first + i);
  PictureDescription d;
  d.ch = pane.Index();
  d.width = width;
  d.height = height;
  d.time = time;
  d.seconds = time.Seconds();
  d.microseconds = time.Microseconds();
  pane.ShowPicture(d);
}

TEST(SnapshotTest, FieldHeightPicturesAreSavedAtFrameHeight) {
  struct Case {
    int width, height, savedWidth, savedHeight;
  };
  // Only 704-wide pictures at 240 or 288 lines are doubled, to 480 or 576; 352-wide and
  // full-height pictures keep their size.
  for (const Case c : {Case{352, 240, 352, 240}, Case{704, 240, 704, 480}, Case{704, 288, 704, 576},
                       Case{704, 480, 704, 480}, Case{352, 288, 352, 288}, Case{704, 576, 704, 576}}) {
    EXPECT_EQ(SnapshotSize(c.width, c.height), (std::pair{c.savedWidth, c.savedHeight})) << c.width << "x" << c.height;
  }
}

TEST(SnapshotTest, NameOfTheShownPictureAndNoneWithoutOne) {
  test::ScopedTimeZone utc("UTC0");
  // The helper sets the channel to the pane's index 3, which the name shows as CH-4.
  PaneModel pane(3);
  EXPECT_EQ(pane.SnapshotName(), "");
  EXPECT_FALSE(pane.TakeStill().has_value());
  ShowPicture(pane, 352, 240, 0, foundation::DateTime(2012, 5, 4, 13, 22, 5, 120000, true));
  EXPECT_EQ(pane.SnapshotName(), "DVR_CH-4_2012-05-04 13.22.05.120");
  // ClearPicture forgets the shown picture, so the name is empty again.
  pane.ClearPicture();
  EXPECT_EQ(pane.SnapshotName(), "");
}

// The still keeps the picture it was taken from while the pane goes on showing others.
TEST(SnapshotTest, StillIsACopyOfTheShownPicture) {
  test::ScopedTimeZone utc("UTC0");
  PaneModel pane(0);
  // DateTime(1000, 5000) is 00:16:40 plus 5000 µs, which gives .005 in the name.
  ShowPicture(pane, 352, 240, 7, foundation::DateTime(1000, 5000));
  const std::optional<Still> still = pane.TakeStill();
  ShowPicture(pane, 352, 240, 99, foundation::DateTime(1001, 0));
  ASSERT_TRUE(still.has_value());
  EXPECT_EQ(still->Name(), "DVR_CH-1_1970-01-01 00.16.40.005");
  ASSERT_EQ(still->pixels.size(), size_t{352} * 3 * 240);
  EXPECT_EQ(still->pixels[0], 7);
  // (7 + 1000) mod 256 = 239: the still holds the first picture's bytes, not those of the picture
  // shown after it.
  EXPECT_EQ(still->pixels[1000], static_cast<uint8_t>(7 + 1000));
  EXPECT_EQ(still->Picture().stride, 352 * 3);
}

class SaveBitmapTest : public ::testing::Test {
 protected:
  // Every test starts with a 704 × 240 picture, bytes counting from 1, already shown on pane 0.
  SaveBitmapTest() { ShowPicture(pane, 704, 240, 1, foundation::DateTime(1000, 0)); }

  test::TempDir dir;
  PaneModel pane{0};
};

// The raw file of the picture as it is lies at the path when the scaled picture is written over it.
TEST_F(SaveBitmapTest, RawFileFirstThenTheScaledPictureOverIt) {
  const std::string path = dir.File("shot.bmp");
  std::string rawSeen;
  int scaledWidth = 0, scaledHeight = 0;
  const ScaledBitmapWriter writer = [&](const std::string& at, const foundation::PackedPicture& picture, int width,
                                        int height, std::string&) {
    rawSeen = test::ReadAll(at);
    scaledWidth = width;
    scaledHeight = height;
    EXPECT_EQ(picture.width, 704);
    EXPECT_EQ(picture.height, 240);
    return true;
  };
  std::string reason;
  ASSERT_TRUE(pane.SaveBitmap(path, 704, 480, writer, reason)) << reason;
  EXPECT_EQ(scaledWidth, 704);
  EXPECT_EQ(scaledHeight, 480);
  // The raw file holds the unscaled 704 × 240 rows: 506880 pixel bytes plus the header.
  ASSERT_EQ(rawSeen.size(), size_t{704} * 240 * 3 + kRawBitmapHeaderBytes);
  // Rows bottom-up: the file's first row is the picture's last.
  EXPECT_EQ(static_cast<uint8_t>(rawSeen[kRawBitmapHeaderBytes]), static_cast<uint8_t>(1 + 239 * 704 * 3));
}

// A failed scaled save is reported with its reason, and the raw file does not stay behind looking complete.
TEST_F(SaveBitmapTest, AFailedScaledSaveIsReportedAndLeavesNoFileAtThePath) {
  const std::string path = dir.File("shot.bmp");
  std::string reason;
  EXPECT_FALSE(pane.SaveBitmap(
      path, 704, 480,
      [](const std::string&, const foundation::PackedPicture&, int, int, std::string& why) {
        why = "cannot write 'shot.bmp.part': No space left on device";
        return false;
      },
      reason));
  // The writer's reason is passed up unchanged.
  EXPECT_EQ(reason, "cannot write 'shot.bmp.part': No space left on device");
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(SaveBitmapTest, NothingIsWrittenWithoutAPictureOrWhereNoFileCanBe) {
  int calls = 0;
  const ScaledBitmapWriter writer = [&](const std::string&, const foundation::PackedPicture&, int, int, std::string&) {
    ++calls;
    return true;
  };
  std::string reason;
  // A pane that never showed a picture has nothing to save.
  EXPECT_FALSE(PaneModel(1).SaveBitmap(dir.File("none.bmp"), 352, 240, writer, reason));
  EXPECT_FALSE(pane.SaveBitmap(dir.File("missing/shot.bmp"), 704, 480, writer, reason));
  // The reason names the .part path the raw file was to be created at, along with the system's
  // error text.
  EXPECT_NE(reason.find("missing/shot.bmp.part"), std::string::npos) << reason;
  EXPECT_NE(reason.find("No such file or directory"), std::string::npos) << reason;
  EXPECT_FALSE(pane.SaveBitmap("", 704, 480, writer, reason));
  // No refused save ever reaches the writer.
  EXPECT_EQ(calls, 0);
}

}  // namespace

}  // namespace orvanto::display
