#pragma once
// A write of the local database for a voice memo's row.
#include <functional>

namespace platform::db {
class Database;
}

namespace quorvo::lists {

/// Runs `change` inside a write of the local database; false when there is
/// no database or the write threw (nothing is then committed).
bool writeMemo(const std::function<void(platform::db::Database&)>& change);

}  // namespace quorvo::lists
