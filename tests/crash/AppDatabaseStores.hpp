#pragma once
// The app's own database (db.sqlite) as crash stores: a burst of voice memo
// rows, and the migrations over a file of an older version.
#include <filesystem>

#include "StoreWriters.hpp"

namespace quorvo::crash {

/// Rows the older file holds before it is migrated.
inline constexpr int olderVersionRows = 20000;

/// Memo rows written through the app's row operations, each in its own
/// transaction; the writer's start migrates the file (made at the older
/// version when the container has none).
CrashStore appDatabaseStore();

/// The container's Documents/db.sqlite.
std::filesystem::path appDatabasePath();
/// Makes db.sqlite at the version of two migrations ago with
/// `olderVersionRows` rows, in one transaction.
void makeOlderAppDatabase();

}  // namespace quorvo::crash
