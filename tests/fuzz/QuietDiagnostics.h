#pragma once
// Every target runs millions of inputs: the engine's diagnostic lines would bury the fuzzer's own output.

#include <string_view>

#include "foundation/Diagnostics.h"

namespace orvanto::fuzz {

// Silences the diagnostics once per process; cheap on every later input.
inline void QuietDiagnostics() {
  static const bool quiet = (foundation::diag::SetSink([](std::string_view) {}), true);
  (void)quiet;
}

}  // namespace orvanto::fuzz
