/*
 * Checks the Japanese string table by resource id, and how LocalizedText chooses between a
 * resource text and the English text it is given. Without the language argument, the choice
 * follows the current AppSettings, which the test swaps in through SetCurrent and restores
 * afterwards.
 */
#include "app/StringTable.h"

#include <gtest/gtest.h>

#include "app/AppSettings.h"
#include "app/LocaleEnvironment.h"

namespace {

TEST(StringTableTest, HoldsTheJapaneseTexts) {
  struct Case {
    int id;
    const char* text;
  };
  const Case cases[] = {
      {strings::kAboutMenu, "&About Orvanto..."},
      {strings::kFailed, "失敗しました。"},
      {strings::kChangeTo1x1, "1画面に変更してください。"},
      {strings::kSaved, "保存しました。"},
      {strings::kAviStart, "開始"},
      {strings::kRestartForScreenType, "Orvantoを再起動してください。"},
      {strings::kLayoutMenu, "画面分割"},
      {strings::kSaveMenu, "静止画保存"},
      {strings::kBmpMenu, "BMP形式"},
      {strings::kAviMenu, "AVI形式"},
      {strings::kDeinterlaceMenu, "インターレス"},
      {strings::kDirectDrawMenu, "ダイレクトドロー"},
      {strings::kExitMenu, "終了"},
      {strings::kOpenMenu, "開く"},
      {strings::kFileMenu, "ファイル"},
  };
  // Each text must match byte for byte; the id is streamed on failure to name the row.
  for (const Case& c : cases) EXPECT_EQ(strings::ResourceText(c.id), c.text) << c.id;
  EXPECT_EQ(strings::kFailed, 102);
  EXPECT_EQ(strings::kFileMenu, 151);
  // UTF-8, byte for byte.
  EXPECT_EQ(strings::ResourceText(102),
            "\xE5\xA4\xB1\xE6\x95\x97\xE3\x81\x97\xE3\x81\xBE\xE3\x81\x97\xE3\x81\x9F\xE3\x80\x82");
  // An id without an entry, here 107 between the pinned 102 and 151, gives an empty string.
  EXPECT_EQ(strings::ResourceText(107), "");
}

TEST(StringTableTest, LocalizedTextPicksTheLanguageAtTheMomentOfUse) {
  EXPECT_EQ(strings::LocalizedText(strings::kFailed, "Failed.", false), "Failed.");
  EXPECT_EQ(strings::LocalizedText(strings::kFailed, "Failed.", true), "失敗しました。");
  // The Japanese snapshot message has no file name.
  EXPECT_EQ(strings::LocalizedText(strings::kSaved, "Captured '/home/u/a.bmp'", true), "保存しました。");
  // When the resource text is itself English, both choices give it.
  EXPECT_EQ(strings::LocalizedText(strings::kAboutMenu, "&About Orvanto...", true), "&About Orvanto...");
  // An id with no resource falls back to the given English text.
  EXPECT_EQ(strings::LocalizedText(999, "Watermark ON", true), "Watermark ON");

  // Under an English system locale, the product type decides: default settings give English, and
  // the restricted type gives Japanese.
  test::ScopedEnglishSystem english;
  AppSettings settings;
  AppSettings* previous = AppSettings::SetCurrent(&settings);
  EXPECT_EQ(strings::LocalizedText(strings::kChangeTo1x1, "Please change to 1x1"), "Please change to 1x1");
  settings.SetProductType(kRestrictedProductType);
  EXPECT_EQ(strings::LocalizedText(strings::kChangeTo1x1, "Please change to 1x1"), "1画面に変更してください。");
  AppSettings::SetCurrent(previous);
}

}  // namespace
