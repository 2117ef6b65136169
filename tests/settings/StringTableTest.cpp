/*
 * Checks that ResourceText returns a fixed UTF-8 text for each known id and an empty string for
 * others, and that LocalizedText returns the Japanese text only when asked and one exists,
 * otherwise the English text passed in. The last part sets the flag from AppSettings, so the
 * restricted product type brings Japanese onto an English system.
 */
#include "settings/StringTable.h"

#include <gtest/gtest.h>

#include "settings/AppSettings.h"
#include "settings/LocaleEnvironment.h"

namespace orvanto::settings {

namespace {

TEST(StringTableTest, HoldsTheJapaneseTexts) {
  struct Case {
    int id;
    const char* text;
  };
  const Case cases[] = {
      {settings::kAboutMenu, "&About Orvanto..."},
      {settings::kFailed, "失敗しました。"},
      {settings::kChangeTo1x1, "1画面に変更してください。"},
      {settings::kSaved, "保存しました。"},
      {settings::kAviStart, "開始"},
      {settings::kRestartForScreenType, "Orvantoを再起動してください。"},
      {settings::kLayoutMenu, "画面分割"},
      {settings::kSaveMenu, "静止画保存"},
      {settings::kBmpMenu, "BMP形式"},
      {settings::kAviMenu, "AVI形式"},
      {settings::kDeinterlaceMenu, "インターレス"},
      {settings::kOpenGlPanesMenu, "ダイレクトドロー"},
      {settings::kExitMenu, "終了"},
      {settings::kOpenMenu, "開く"},
      {settings::kFileMenu, "ファイル"},
  };
  for (const Case& c : cases) EXPECT_EQ(settings::ResourceText(c.id), c.text) << c.id;
  // The numeric values of the ids are fixed as well, so the table cannot be renumbered without
  // this test failing.
  EXPECT_EQ(settings::kFailed, 102);
  EXPECT_EQ(settings::kFileMenu, 151);
  // UTF-8, byte for byte.
  EXPECT_EQ(settings::ResourceText(102),
            "\xE5\xA4\xB1\xE6\x95\x97\xE3\x81\x97\xE3\x81\xBE\xE3\x81\x97\xE3\x81\x9F\xE3\x80\x82");
  // 107 lies between the pinned ids but has no text, so it gives an empty string.
  EXPECT_EQ(settings::ResourceText(107), "");
}

TEST(StringTableTest, LocalizedTextPicksTheLanguageAtTheMomentOfUse) {
  EXPECT_EQ(settings::LocalizedText(settings::kFailed, "Failed.", false), "Failed.");
  EXPECT_EQ(settings::LocalizedText(settings::kFailed, "Failed.", true), "失敗しました。");
  // The Japanese snapshot message has no file name.
  EXPECT_EQ(settings::LocalizedText(settings::kSaved, "Captured '/home/u/a.bmp'", true), "保存しました。");
  // The about entry holds the same text in both languages, so the Japanese choice changes nothing
  // here.
  EXPECT_EQ(settings::LocalizedText(settings::kAboutMenu, "&About Orvanto...", true), "&About Orvanto...");
  // An id with no Japanese text falls back to the English argument even when Japanese is asked
  // for.
  EXPECT_EQ(settings::LocalizedText(999, "Watermark ON", true), "Watermark ON");

  test::ScopedEnglishSystem english;
  AppSettings app;
  // Without the restricted type, an English system keeps the English message.
  EXPECT_EQ(LocalizedText(kChangeTo1x1, "Please change to 1x1", app.UseJapaneseText()), "Please change to 1x1");
  app.SetProductType(kRestrictedProductType);
  EXPECT_EQ(LocalizedText(kChangeTo1x1, "Please change to 1x1", app.UseJapaneseText()), "1画面に変更してください。");
}

}  // namespace

}  // namespace orvanto::settings
