#include "foundation/JsonText.h"

#include <gtest/gtest.h>

#include <string>

namespace orvanto::foundation {

namespace {

// Bytes that are not part of a valid UTF-8 sequence are escaped as %XX; valid text stays as it is.
TEST(JsonTextTest, InvalidBytesAreEscapedAndValidTextKept) {
  struct Case {
    std::string text;
    std::string safe;
  };
  const Case cases[] = {
      {"plain/50%.backupdb", "plain/50%.backupdb"},
      {"caf\xC3\xA9 \xE6\x98\xA0\xE5\x83\x8F \xF0\x9F\x8E\xA5", "caf\xC3\xA9 \xE6\x98\xA0\xE5\x83\x8F \xF0\x9F\x8E\xA5"},
      {"bad\xFF\xFEname/s\x80.backupdb", "bad%FF%FEname/s%80.backupdb"},
      {"\xC0\xAF", "%C0%AF"},              // an overlong '/'
      {"\xED\xA0\x80", "%ED%A0%80"},      // a surrogate
      {"\xF4\x90\x80\x80", "%F4%90%80%80"},  // past U+10FFFF
      {"cut \xE6\x98", "cut %E6%98"},      // a sequence the text ends in
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EscapeInvalidUtf8(c.text), c.safe) << c.safe;
    EXPECT_EQ(IsValidUtf8(c.text), c.text == c.safe) << c.safe;
  }
}

TEST(JsonTextTest, AnEscapedStringKeepsItsExactBytesBesideIt) {
  const nlohmann::ordered_json record{{"path", "s\x80.backupdb"}, {"frames", 3}, {"list", {"ok", "\xFF"}}};
  EXPECT_EQ(JsonText(record), R"({"path":"s%80.backupdb","frames":3,"list":["ok","%FF"],"pathBase64":"c4AuYmFja3VwZGI="})");
  EXPECT_EQ(JsonText(nlohmann::ordered_json{{"path", "plain"}}), R"({"path":"plain"})");
  EXPECT_EQ(Base64("s\x80.backupdb"), "c4AuYmFja3VwZGI=");
}

}  // namespace

}  // namespace orvanto::foundation
