/*
 * Checks the sound format each stream code maps to: codes 0 and 2 give one format, code 5 another,
 * and every other code tested gives an all-zero format.
 */
#include "export/ExportFormats.h"

#include <gtest/gtest.h>

namespace orvanto::exporting {

namespace {

TEST(ExportFormatsTest, SoundFormatOfEveryStreamCode) {
  for (const uint16_t code : {0, 2}) {  // one stream family
    const AudioFormat ima = AudioFormatForStreamCode(code);
    EXPECT_EQ(ima.blockBytes, 16) << code;
    EXPECT_EQ(ima.rate, 7907u) << code;
    EXPECT_EQ(ima.channels, 1) << code;
    EXPECT_EQ(ima.formatTag, 17) << code;
  }
  const AudioFormat pcm = AudioFormatForStreamCode(5);
  EXPECT_EQ(pcm.blockBytes, 2);
  EXPECT_EQ(pcm.rate, 16000u);
  EXPECT_EQ(pcm.channels, 1);
  EXPECT_EQ(pcm.formatTag, 1);
  for (const uint16_t code : {1, 3, 4, 6, 0xFFFF}) {
    const AudioFormat none = AudioFormatForStreamCode(code);
    // A zero sum means all four fields are zero, so these codes carry no sound format.
    EXPECT_EQ(none.blockBytes + none.rate + none.channels + none.formatTag, 0u) << code;
  }
}

}  // namespace

}  // namespace orvanto::exporting
