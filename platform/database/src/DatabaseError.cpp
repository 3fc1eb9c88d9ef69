/*
 * Carries an SQLite failure and builds its text from the result code, then the message and the
 * statement where these are not empty.
 */
#include "platform/database/DatabaseError.hpp"

namespace platform::db {

DatabaseError::DatabaseError(int extendedResultCode, std::string message, std::string sql)
    : Error(std::string(domainName), extendedResultCode),
      extendedResultCode_(extendedResultCode),
      message_(std::move(message)),
      sql_(std::move(sql)) {
    // Called in the body, once message_ and sql_ are set.
    refreshWhat();
}

std::string DatabaseError::description() const {
    std::string out = "SQLite error " + std::to_string(resultCode());
    if (!message_.empty()) out += ": " + message_;
    if (!sql_.empty()) out += " - while executing `" + sql_ + "`";
    return out;
}

}  // namespace platform::db
