#pragma once
// One column of a table as SQLite declares it (PRAGMA table_info).
#include <optional>
#include <string>

namespace platform::db {

struct ColumnInfo {
    std::string name;
    /// The declared type as written ("TEXT", "DATE"), empty when none.
    std::string type;
    bool notNull = false;
    /// The default value's SQL text, if any.
    std::optional<std::string> defaultValueSQL;
    /// Position in the primary key counted from 1; 0 when not part of it.
    int primaryKeyIndex = 0;

    friend bool operator==(const ColumnInfo&, const ColumnInfo&) = default;
};

}  // namespace platform::db
