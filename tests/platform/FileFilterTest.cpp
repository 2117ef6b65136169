/*
 * Checks that ParseFileFilter splits a bar-separated string into pairs of description and pattern
 * list, with the patterns split on semicolons.
 */
#include <gtest/gtest.h>

#include "platform/FileFilter.h"

namespace orvanto::platform {
namespace {

TEST(FileFilterTest, SplitsDescriptionsAndPatterns) {
  struct Case {
    const char* text;
    std::vector<FileFilter> expected;
  };
  // "*.b;;*.c" skips the empty piece, and a description whose pattern field is missing or empty
  // yields no filter.
  const Case cases[] = {
      {"DVR DB Files (*.dat;*.backupdb)|*.dat;*.backupdb|",
       {{"DVR DB Files (*.dat;*.backupdb)", {"*.dat", "*.backupdb"}}}},
      {"DVR DB Files (*.backupdb)|*.backupdb|", {{"DVR DB Files (*.backupdb)", {"*.backupdb"}}}},
      {"A|*.a|B|*.b;;*.c", {{"A", {"*.a"}}, {"B", {"*.b", "*.c"}}}},
      {"Dangling description", {}},
      {"Empty patterns||", {}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseFileFilter(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace orvanto::platform
