/*
 * Reports a column value that could not be decoded; the text names the column and the problem,
 * then adds the underlying error in brackets if there is one.
 */
#include "platform/database/RowDecodingError.hpp"

namespace platform::db {

RowDecodingError::RowDecodingError(std::string column, std::string message, std::shared_ptr<const Error> underlying)
    : Error(std::string(domainName), 0, {}, std::move(underlying)),
      column_(std::move(column)),
      message_(std::move(message)) {
    refreshWhat();
}

std::string RowDecodingError::description() const {
    std::string out = "column \"" + column_ + "\": " + message_;
    if (underlyingError()) out += " (" + underlyingError()->description() + ")";
    return out;
}

}  // namespace platform::db
