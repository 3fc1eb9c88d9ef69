#pragma once
// A row that does not read back into the value asked for: a missing column,
// NULL where a value is required, a value of another storage class, or a
// nested JSON value that does not decode (the decoding error underneath).
// Domain "platform.db.RowDecodingError", code 0.
#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/Error.hpp"

namespace platform::db {

class RowDecodingError : public Error {
public:
    static constexpr std::string_view domainName = "platform.db.RowDecodingError";

    RowDecodingError(std::string column, std::string message, std::shared_ptr<const Error> underlying = nullptr);

    const std::string& column() const noexcept { return column_; }
    const std::string& message() const noexcept { return message_; }

    std::string localizedDescription() const override { return description(); }
    /// "column \"words\": NULL where a value is required".
    std::string description() const override;

private:
    std::string column_;
    std::string message_;
};

}  // namespace platform::db
