#pragma once
// The application's settings: start directory, screen type and product type, and the rule that decides
// when the user interface speaks Japanese. Plain C++, shared by the viewer and the command-line tool.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace orvanto::settings {

// The product type that restricts the user interface and always speaks Japanese.
inline constexpr int32_t kRestrictedProductType = 15;

class AppSettings {
 public:
  AppSettings();  // start directory = current directory; OpenGL panes and repairs off; product type 0
  AppSettings(const AppSettings&) = delete;
  AppSettings& operator=(const AppSettings&) = delete;

  // Product type := the first line of the file, read as a decimal number (0 when it has no digits).
  // A missing, unreadable or empty file leaves the product type as it is. Returns whether a line was read.
  bool LoadProductType(const std::string& path = "types.dat");

  const std::string& StartDirectory() const { return startDirectory_; }
  bool OpenGlPanesEnabled() const { return openGlPanesEnabled_.load(); }
  void SetOpenGlPanesEnabled(bool enabled) { openGlPanesEnabled_.store(enabled); }
  // Damaged disk indexes, rebuilt from their groups, are written back to the disk only when this is on.
  bool RepairIndexesEnabled() const { return repairIndexesEnabled_.load(); }
  void SetRepairIndexesEnabled(bool enabled) { repairIndexesEnabled_.store(enabled); }
  int32_t ProductType() const { return productType_.load(); }
  void SetProductType(int32_t type) { productType_.store(type); }
  bool IsRestrictedProduct() const { return ProductType() == kRestrictedProductType; }

  // The zone local times are shown in, and where it was found ("Europe/Paris (/etc/timezone)").
  const std::string& LocalZone() const { return localZone_; }
  void SetLocalZone(std::string description) { localZone_ = std::move(description); }

  // Japanese text mode: a Japanese system language or the restricted product type. Asked anew each time.
  bool UseJapaneseText() const;

 private:
  const std::string startDirectory_;
  std::atomic<bool> openGlPanesEnabled_{false};
  std::atomic<bool> repairIndexesEnabled_{false};
  std::atomic<int32_t> productType_{0};
  std::string localZone_ = "UTC";
};

// True when the first non-empty of LC_ALL, LC_MESSAGES and LANG starts with "ja". Read on every call.
bool IsJapaneseSystemLanguage();

// The C `atoi` rule on a bounded text: leading white space, an optional sign, then digits up to the
// first non-digit (none: 0). Never reads past the text; out-of-range values are clamped to int32.
int32_t ParseLeadingInt(std::string_view text);

}  // namespace orvanto::settings
