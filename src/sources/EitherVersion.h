#pragma once
// What a source holds for the database version its recording turned out to be, 3 or 4: one value of the
// variant, chosen once at opening, and every later call dispatches on it (std::visit) instead of keeping
// both versions and switching.

#include <variant>

#include "recdb/Version.h"
#include "sources/RecordingSource.h"

namespace orvanto::sources {

template <template <class> class Of>
using EitherVersion = std::variant<Of<recdb::V3>, Of<recdb::V4>>;

// The GOP image kind of a database version.
template <class Tr>
constexpr GopImageKind ImageKindOf() {
  return Tr::kVersion == 3 ? GopImageKind::kVersion3 : GopImageKind::kVersion4;
}

template <template <class> class Of>
GopImageKind ImageKindOf(const EitherVersion<Of>& held) {
  return std::visit([]<class Tr>(const Of<Tr>&) { return ImageKindOf<Tr>(); }, held);
}

// Makes `held` the version given (4, else 3), built from args.
template <template <class> class Of, class... Args>
void HoldVersion(EitherVersion<Of>& held, int version, const Args&... args) {
  if (version == 4) {
    held.template emplace<Of<recdb::V4>>(args...);
  } else {
    held.template emplace<Of<recdb::V3>>(args...);
  }
}

}  // namespace orvanto::sources
