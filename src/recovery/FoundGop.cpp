/*
 * Gives each GopStatus its word for reports; a value outside the enum gets the empty string.
 */
#include "recovery/FoundGop.h"

namespace orvanto::recovery {

const char* StatusName(GopStatus status) {
  switch (status) {
    case GopStatus::kIndexed: return "indexed";
    case GopStatus::kRecovered: return "recovered";
    case GopStatus::kDamaged: return "damaged";
  }
  return "";
}

}  // namespace orvanto::recovery
