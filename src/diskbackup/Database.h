#pragma once
// The loaded recorder database a search or a copy works on: one of the two versions.

#include <variant>

#include "recdb/DB.h"

namespace orvanto::diskbackup {

using Database = std::variant<recdb::v3::DB*, recdb::v4::DB*>;

}  // namespace orvanto::diskbackup
