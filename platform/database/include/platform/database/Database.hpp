#pragma once
// An open connection as the database queue hands it to a closure. Every
// statement is one SQL statement with its values bound to "?" parameters:
// text is never spliced into SQL, a statement with trailing SQL is refused,
// and the number of arguments must match the parameters. Prepared
// statements are cached per SQL text. Failures throw DatabaseError.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/database/ColumnInfo.hpp"
#include "platform/database/DatabaseValue.hpp"
#include "platform/database/Row.hpp"

namespace platform::db {

namespace detail {
struct Connection;
}

class Database {
public:
    using Arguments = std::vector<DatabaseValue>;

    explicit Database(detail::Connection& connection) : connection_(&connection) {}
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    /// Runs a statement; rows it yields are ignored.
    void execute(std::string_view sql, const Arguments& arguments = {});
    std::vector<Row> fetchAll(std::string_view sql, const Arguments& arguments = {});
    std::optional<Row> fetchOne(std::string_view sql, const Arguments& arguments = {});
    /// Calls `each` for every row without collecting them; `each` may run
    /// further statements, the same SQL included. The row it is handed holds
    /// the current row during the call only (one Row is read into in turn):
    /// copy it to keep it.
    void forEachRow(std::string_view sql, const Arguments& arguments, const std::function<void(const Row&)>& each);

    /// The row id of the last successful INSERT on this connection.
    std::int64_t lastInsertRowID() const;
    /// Rows changed by the last INSERT, UPDATE or DELETE.
    int changesCount() const;
    /// Rows changed since the connection was opened.
    std::int64_t totalChangesCount() const;
    bool isInsideTransaction() const;

    bool tableExists(std::string_view table);
    /// The table's columns in order; throws DatabaseError when there is no such table.
    std::vector<ColumnInfo> columns(std::string_view table);

    /// The file of the connection ("" for an in-memory one).
    std::string path() const;

private:
    detail::Connection* connection_;
};

}  // namespace platform::db
