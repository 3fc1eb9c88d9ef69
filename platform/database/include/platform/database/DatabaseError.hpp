#pragma once
// An error of SQLite: its result code (primary and extended), SQLite's
// message and the SQL of the statement concerned. As a platform error it is
// in the domain "platform.db.DatabaseError" with the extended result code as
// its code; its description reads
//   SQLite error 19: NOT NULL constraint failed: recording.created - while executing `INSERT ...`
#include <string>
#include <string_view>

#include "platform/foundation/Error.hpp"

namespace platform::db {

class DatabaseError : public Error {
public:
    static constexpr std::string_view domainName = "platform.db.DatabaseError";

    /// Primary result codes of SQLite that callers test for.
    static constexpr int SQLITE_ERROR_CODE = 1;
    static constexpr int SQLITE_BUSY_CODE = 5;
    static constexpr int SQLITE_READONLY_CODE = 8;
    static constexpr int SQLITE_CANTOPEN_CODE = 14;
    static constexpr int SQLITE_CONSTRAINT_CODE = 19;
    static constexpr int SQLITE_MISMATCH_CODE = 20;
    static constexpr int SQLITE_MISUSE_CODE = 21;
    static constexpr int SQLITE_RANGE_CODE = 25;
    static constexpr int SQLITE_NOTADB_CODE = 26;

    DatabaseError(int extendedResultCode, std::string message, std::string sql = {});

    /// The primary result code (the low byte of the extended one).
    int resultCode() const noexcept { return extendedResultCode_ & 0xFF; }
    int extendedResultCode() const noexcept { return extendedResultCode_; }
    const std::string& message() const noexcept { return message_; }
    const std::string& sql() const noexcept { return sql_; }

    std::string localizedDescription() const override { return description(); }
    std::string description() const override;

private:
    int extendedResultCode_;
    std::string message_;
    std::string sql_;
};

}  // namespace platform::db
