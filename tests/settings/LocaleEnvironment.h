#pragma once
// Sets LC_ALL, LC_MESSAGES and LANG for the life of the object, then restores them.

#include <array>
#include <cstdlib>
#include <optional>
#include <string>

namespace orvanto::test {

class ScopedLocaleEnvironment {
 public:
  // A null value unsets the variable.
  ScopedLocaleEnvironment(const char* lcAll, const char* lcMessages, const char* lang) {
    const std::array<const char*, 3> values{lcAll, lcMessages, lang};
    for (size_t i = 0; i < kNames.size(); ++i) {
      if (const char* old = std::getenv(kNames[i])) saved_[i] = old;
      Set(kNames[i], values[i]);
    }
  }
  ~ScopedLocaleEnvironment() {
    for (size_t i = 0; i < kNames.size(); ++i) Set(kNames[i], saved_[i] ? saved_[i]->c_str() : nullptr);
  }
  ScopedLocaleEnvironment(const ScopedLocaleEnvironment&) = delete;
  ScopedLocaleEnvironment& operator=(const ScopedLocaleEnvironment&) = delete;

 private:
  static constexpr std::array<const char*, 3> kNames{"LC_ALL", "LC_MESSAGES", "LANG"};

  static void Set(const char* name, const char* value) {
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }

  std::array<std::optional<std::string>, 3> saved_;
};

// An English system for the life of the object.
class ScopedEnglishSystem : public ScopedLocaleEnvironment {
 public:
  ScopedEnglishSystem() : ScopedLocaleEnvironment(nullptr, nullptr, "en_US.UTF-8") {}
};

}  // namespace orvanto::test
