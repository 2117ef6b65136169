/*
 * Finds a resource id's Japanese text by a linear search of a fixed table, and chooses between
 * that text and the caller's English.
 */
#include "settings/StringTable.h"

#include <array>
#include <utility>

namespace orvanto::settings {

namespace {

// Fifteen entries, one per StringId value, each id once, so the first match ResourceText finds is
// the only one.
constexpr std::array<std::pair<int, std::string_view>, 15> kTable{{
    {kAboutMenu, "&About Orvanto..."},
    {kFailed, "失敗しました。"},
    {kChangeTo1x1, "1画面に変更してください。"},
    {kSaved, "保存しました。"},
    {kAviStart, "開始"},
    {kRestartForScreenType, "Orvantoを再起動してください。"},
    {kLayoutMenu, "画面分割"},
    {kSaveMenu, "静止画保存"},
    {kBmpMenu, "BMP形式"},
    {kAviMenu, "AVI形式"},
    {kDeinterlaceMenu, "インターレス"},
    {kOpenGlPanesMenu, "ダイレクトドロー"},
    {kExitMenu, "終了"},
    {kOpenMenu, "開く"},
    {kFileMenu, "ファイル"},
}};

}  // namespace

std::string_view ResourceText(int id) {
  for (const auto& [entryId, text] : kTable) {
    if (entryId == id) return text;
  }
  return {};
}

std::string LocalizedText(int id, std::string_view englishText, bool japanese) {
  // English mode skips the lookup, and the resulting empty view makes the next line keep
  // englishText.
  const std::string_view resource = japanese ? ResourceText(id) : std::string_view();
  return std::string(resource.empty() ? englishText : resource);
}

}  // namespace orvanto::settings
