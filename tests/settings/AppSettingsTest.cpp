/*
 * Checks how AppSettings starts, how it reads the product type from the first line of a types.dat
 * file, how ParseLeadingInt turns text into a clamped int32, and how the Japanese text mode
 * follows the locale variables or a restricted product type. LoadProductType returns whether a
 * first line could be read and stores ParseLeadingInt of that line. A file with no number still
 * counts as read and leaves the type at 0. The locale cases set LC_ALL, LC_MESSAGES and LANG
 * through scoped helpers that restore them afterwards.
 */
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>

#include "settings/LocaleEnvironment.h"
#include "support/TestSupport.h"

namespace orvanto::settings {

namespace {

using test::TempDir;

// The start directory is compared with the process's current path, so this test expects nothing to
// have changed the working directory before it runs.
TEST(AppSettingsTest, StartsWithTheCurrentDirectoryOpenGlPanesOffAndProductTypeZero) {
  AppSettings settings;
  EXPECT_EQ(settings.StartDirectory(), std::filesystem::current_path().string());
  EXPECT_FALSE(settings.OpenGlPanesEnabled());
  EXPECT_EQ(settings.ProductType(), 0);
  settings.SetOpenGlPanesEnabled(true);
  EXPECT_TRUE(settings.OpenGlPanesEnabled());
}

TEST(AppSettingsTest, ProductTypeComesFromTheFirstLineOfTypesDat) {
  struct Case {
    const char* name;
    std::string bytes;
    bool lineRead;
    int32_t productType;
  };
  // lineRead is true for every non-empty file, even one without digits. "second line" gives 0
  // because the empty first line is the only one parsed, and the twenty-digit value clamps to the
  // int32 maximum instead of wrapping.
  const Case cases[] = {
      {"newline", "15\n", true, 15},
      {"carriage return", "15\r\n", true, 15},
      {"no newline", "15", true, 15},
      {"letters after", "15abc\n", true, 15},
      {"blank before", " 15\n", true, 15},
      {"sign", "\t-7\n", true, -7},
      {"letters only", "abc\n", true, 0},
      {"second line", "\n15\n", true, 0},
      {"only the first line", "3\n15\n", true, 3},
      {"too large", "99999999999999999999\n", true, std::numeric_limits<int32_t>::max()},
      {"empty file", "", false, 0},
  };
  TempDir dir;
  for (const Case& c : cases) {
    AppSettings settings;
    const std::string path = dir.Write("types.dat", c.bytes);
    // The return value says whether a line was read, not whether a number was found, so "letters
    // only" returns true with type 0.
    EXPECT_EQ(settings.LoadProductType(path), c.lineRead) << c.name;
    EXPECT_EQ(settings.ProductType(), c.productType) << c.name;
  }
}

TEST(AppSettingsTest, ProductTypeStaysZeroWithoutAReadableTypesDat) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("folder"));
  // A missing file, a folder and the endless /dev/zero device must each return false and leave the
  // type at its default of 0.
  for (const std::string& path : {dir.File("missing.dat"), dir.File("folder"), std::string("/dev/zero")}) {
    AppSettings settings;
    EXPECT_FALSE(settings.LoadProductType(path)) << path;
    EXPECT_EQ(settings.ProductType(), 0) << path;
  }
}

TEST(AppSettingsTest, RandomBytesInTypesDatAreReadSafely) {
  TempDir dir;
  // The fixed seed makes all 200 rounds repeat exactly, with lengths from 0 to 63 bytes, including
  // the empty file.
  std::mt19937 random(1234);
  for (int round = 0; round < 200; ++round) {
    std::string bytes(random() % 64, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random());
    AppSettings settings;
    settings.LoadProductType(dir.Write("types.dat", bytes));
    // find returns npos when there is no newline, and substr then keeps the whole string. The
    // parser itself is the expected value, and the return value is not checked because an empty
    // file returns false.
    const std::string firstLine = bytes.substr(0, bytes.find('\n'));
    EXPECT_EQ(settings.ProductType(), ParseLeadingInt(firstLine));
  }
}

TEST(AppSettingsTest, ParseLeadingIntFollowsAtoiWithinTheTextAndClamps) {
  struct Case {
    std::string_view text;
    int32_t value;
  };
  // A sign must be followed directly by digits, so "- 5" and "--5" give 0. 2147483648 is one past
  // the int32 maximum and clamps to it, and the long negative value clamps to the minimum.
  const Case cases[] = {
      {"", 0},
      {"   ", 0},
      {"+5", 5},
      {"- 5", 0},
      {"--5", 0},
      {"\v\f\r 42x", 42},
      {"2147483647", 2147483647},
      {"2147483648", std::numeric_limits<int32_t>::max()},
      {"-2147483648", std::numeric_limits<int32_t>::min()},
      {"-99999999999999999999999", std::numeric_limits<int32_t>::min()},
      {std::string_view("1234", 2), 12},  // stops at the end of the text, not at a terminator
  };
  for (const Case& c : cases) EXPECT_EQ(ParseLeadingInt(c.text), c.value) << c.text;
}

TEST(AppSettingsTest, JapaneseSystemLanguageIsTheFirstNonEmptyLocaleVariable) {
  struct Case {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    bool japanese;
  };
  // The first variable that is set and not empty decides, in the order LC_ALL, LC_MESSAGES, LANG.
  // An empty LC_ALL is skipped and the next one is used, a bare "ja" counts, and "C" or English in
  // an earlier variable wins over Japanese in LANG.
  const Case cases[] = {
      {nullptr, nullptr, nullptr, false},
      {nullptr, nullptr, "ja_JP.UTF-8", true},
      {nullptr, nullptr, "ja", true},
      {nullptr, nullptr, "C", false},
      {"en_US.UTF-8", nullptr, "ja_JP.UTF-8", false},
      {"", "ja_JP.eucJP", "en_GB.UTF-8", true},
      {"", "", "ja_JP.UTF-8", true},
      {nullptr, "C", "ja_JP.UTF-8", false},
      {"ja_JP.UTF-8", "en_US.UTF-8", "en_US.UTF-8", true},
  };
  for (const Case& c : cases) {
    test::ScopedLocaleEnvironment environment(c.lcAll, c.lcMessages, c.lang);
    EXPECT_EQ(IsJapaneseSystemLanguage(), c.japanese)
        << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " " << (c.lang ? c.lang : "-");
  }
}

// The same object gives different answers as the environment changes, so UseJapaneseText reads the
// locale at each call.
TEST(AppSettingsTest, JapaneseTextModeFollowsTheLanguageAtEachCall) {
  AppSettings settings;
  {
    test::ScopedEnglishSystem english;
    EXPECT_FALSE(settings.UseJapaneseText());
  }
  test::ScopedLocaleEnvironment japanese(nullptr, nullptr, "ja_JP.UTF-8");
  EXPECT_TRUE(settings.UseJapaneseText());
}

TEST(AppSettingsTest, RestrictedProductTypeTurnsJapaneseTextModeOnOnAnEnglishSystem) {
  test::ScopedEnglishSystem english;
  AppSettings settings;
  settings.SetProductType(14);
  EXPECT_FALSE(settings.UseJapaneseText());
  // Type 14 leaves an English system in English, but kRestrictedProductType switches Japanese text
  // on whatever the locale says.
  settings.SetProductType(kRestrictedProductType);
  EXPECT_TRUE(settings.IsRestrictedProduct());
  EXPECT_TRUE(settings.UseJapaneseText());
}

}  // namespace

}  // namespace orvanto::settings
