#pragma once
// The user interface's Japanese texts, keyed by their resource ids. A text is shown in English unless
// Japanese text mode is on at the moment it is shown.

#include <string>
#include <string_view>

namespace orvanto::settings {

enum StringId : int {
  kAboutMenu = 101,    // always this text: "&About Orvanto..."
  kFailed = 102,       // "Failed."
  kChangeTo1x1 = 103,  // "Please change to 1x1"
  kSaved = 104,        // "Captured '%s'" (snapshot), "Success." (AVI export); Japanese without the name
  kAviStart = 105,     // "AVI Start"
  kRestartForScreenType = 106,  // "Restart the program to apply the changed screen type."
  kLayoutMenu = 143,       // "&Layout"
  kSaveMenu = 144,         // "S&ave"
  kBmpMenu = 145,          // "&BMP"
  kAviMenu = 146,          // "&AVI"
  kDeinterlaceMenu = 147,  // "&Deinterlace"
  kOpenGlPanesMenu = 148,  // "OpenGL panes"
  kExitMenu = 149,         // "E&xit"
  kOpenMenu = 150,         // "&Open"
  kFileMenu = 151,         // "&File"
};

// The resource text of `id` (UTF-8), or empty for an id the table does not hold.
std::string_view ResourceText(int id);

// `englishText` (already formatted by the caller), or the resource text of `id` in Japanese text mode.
// An id without a resource text keeps the English.
std::string LocalizedText(int id, std::string_view englishText, bool japanese);

}  // namespace orvanto::settings
