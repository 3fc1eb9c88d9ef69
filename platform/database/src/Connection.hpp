#pragma once
// The SQLite connection behind a queue and its cache of prepared statements.
#include <sqlite3.h>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/database/DatabaseError.hpp"

namespace platform::db::detail {

struct Connection {
    sqlite3* handle = nullptr;
    std::string path;
    std::unordered_map<std::string, sqlite3_stmt*> statements;
    /// A new write-ahead file whose first access has not ended: its commits
    /// do not wait for the disk (synchronous OFF) until then.
    bool fillingNewFile = false;

    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    /// The cached statement for `sql`, prepared on first use.
    sqlite3_stmt* prepare(std::string_view sql);
    /// A new statement for `sql` that the caller finalizes: for a statement
    /// whose cached one is still stepping (a query run from inside the loop
    /// over its own rows).
    sqlite3_stmt* prepareUncached(std::string_view sql);
    DatabaseError error(int code, std::string_view sql) const;
    /// Ends a new file's first fill: from now on commits are as durable as
    /// write-ahead mode makes them (synchronous NORMAL).
    void endFirstFill() noexcept;

private:
    /// Prepares exactly one statement; trailing SQL is refused.
    sqlite3_stmt* compile(std::string_view sql, unsigned flags);
};

}  // namespace platform::db::detail
