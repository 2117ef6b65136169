#pragma once
// The diagnostic lines of a seek in a file: where it went.

#include "foundation/DateTime.h"
#include "foundation/Diagnostics.h"

namespace orvanto::sources {

inline void TraceSeek(const foundation::DateTime& t) {
  foundation::diag::Detail("============= GOTO ==============\n");
  foundation::diag::Detail("%s", t.Text(false, true).c_str());
  foundation::diag::Detail("================ CUR =============\n");
}

}  // namespace orvanto::sources
