/*
 * Holds one SQLite value as NULL, a 64-bit integer, a double, text or bytes. The constructors
 * choose the storage class from the C++ type, the numeric readers return nothing when the value
 * does not fit them, and description() and storageName() give readable text.
 */
#include "platform/database/DatabaseValue.hpp"
#include "platform/foundation/Concatenated.hpp"

#include <fmt/format.h>

namespace platform::db {

DatabaseValue::DatabaseValue() noexcept {
    // The moves are declared noexcept: the storage's own must be.
    static_assert(std::is_nothrow_move_constructible_v<Value> && std::is_nothrow_move_assignable_v<Value>);
}
DatabaseValue::DatabaseValue(std::nullptr_t) noexcept {}
// SQLite has no boolean class: true is stored as the integer 1 and false as 0.
DatabaseValue::DatabaseValue(bool v) noexcept : v_(static_cast<std::int64_t>(v ? 1 : 0)) {}
DatabaseValue::DatabaseValue(int v) noexcept : v_(static_cast<std::int64_t>(v)) {}
DatabaseValue::DatabaseValue(long v) noexcept : v_(static_cast<std::int64_t>(v)) {}
DatabaseValue::DatabaseValue(long long v) noexcept : v_(static_cast<std::int64_t>(v)) {}
DatabaseValue::DatabaseValue(double v) noexcept : v_(v) {}
DatabaseValue::DatabaseValue(std::string v) : v_(std::move(v)) {}
// Copies the characters, so the value does not depend on the viewed buffer staying alive.
DatabaseValue::DatabaseValue(std::string_view v) : v_(std::string(v)) {}
// Without this overload a string literal would pick the bool constructor, since pointer to bool is
// a built-in conversion. The pointer must not be null, and the text ends at the first zero byte.
DatabaseValue::DatabaseValue(const char* v) : v_(std::string(v)) {}
DatabaseValue::DatabaseValue(Data v) : v_(std::move(v)) {}
DatabaseValue::DatabaseValue(const DatabaseValue&) = default;
DatabaseValue::DatabaseValue(DatabaseValue&&) noexcept = default;
DatabaseValue& DatabaseValue::operator=(const DatabaseValue&) = default;
DatabaseValue& DatabaseValue::operator=(DatabaseValue&&) noexcept = default;
DatabaseValue::~DatabaseValue() = default;

// The storage class counts as well as the content: integer 1 and real 1.0 are different values.
bool operator==(const DatabaseValue&, const DatabaseValue&) = default;

// A double is not converted, not even 4.0; Row::integer() does that, with its own range check.
std::optional<std::int64_t> DatabaseValue::integer() const noexcept {
    if (const auto* i = std::get_if<std::int64_t>(&v_)) return *i;
    return std::nullopt;
}

std::optional<double> DatabaseValue::real() const noexcept {
    // Widening is exact up to 2^53 in magnitude; larger integers may be rounded.
    if (const auto* i = std::get_if<std::int64_t>(&v_)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&v_)) return *d;
    return std::nullopt;
}

std::string DatabaseValue::description() const {
    switch (storage()) {
        case Storage::null: return "NULL";
        case Storage::integer: return std::to_string(std::get<std::int64_t>(v_));
        case Storage::real: return fmt::format("{}", std::get<double>(v_));
        case Storage::text: {
            std::string out = "'";
            for (char c : std::get<std::string>(v_)) {
                // A quote inside the text is doubled, as in an SQL literal: it's becomes 'it''s'.
                if (c == '\'') out.push_back('\'');
                out.push_back(c);
            }
            return out + "'";
        }
        case Storage::blob: return platform::concatenated("<", std::to_string(std::get<Data>(v_).count()), " bytes>");
    }
    return {};
}

std::string_view DatabaseValue::storageName(Storage storage) noexcept {
    switch (storage) {
        case Storage::null: return "NULL";
        case Storage::integer: return "INTEGER";
        case Storage::real: return "REAL";
        case Storage::text: return "TEXT";
        case Storage::blob: return "BLOB";
    }
    return "";
}

}  // namespace platform::db
