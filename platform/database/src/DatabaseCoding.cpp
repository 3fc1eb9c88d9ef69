/*
 * Turns one column value into a date or JSON text; a value of the wrong storage class becomes a
 * RowDecodingError that names the column and the class found.
 */
#include "platform/database/DatabaseCoding.hpp"

namespace platform::db {

Date DatabaseCoding::date(const DatabaseValue& value, std::string_view column) {
    // An INTEGER is accepted too, because real() widens it; TEXT, BLOB and NULL reach the throw.
    if (auto seconds = value.real()) return Date::withTimeIntervalSinceReferenceDate(*seconds);
    throw RowDecodingError(std::string(column), "expected a date (seconds since 2001), found " +
                                                    std::string(DatabaseValue::storageName(value.storage())));
}

std::string_view DatabaseCoding::jsonText(const DatabaseValue& value, std::string_view column) {
    if (const auto* text = value.text()) return *text;
    if (const auto* blob = value.blob()) return blob->view();
    throw RowDecodingError(std::string(column), "expected JSON text, found " +
                                                    std::string(DatabaseValue::storageName(value.storage())));
}

}  // namespace platform::db
