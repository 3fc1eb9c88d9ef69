/*
 * Reads typed values out of one result row by column name. A Column remembers the index found for
 * it and the list of names it was found in, so the same Column can serve row after row of a
 * statement. The plain readers throw RowDecodingError for an absent column, a NULL or a wrong
 * storage class, while the optional ones turn NULL into nullopt.
 */
#include "platform/database/Row.hpp"

#include <cmath>

#include "platform/database/RowDecodingError.hpp"

namespace platform::db {
namespace {

// Folds ASCII letters alone, whatever the locale; the bytes of other letters must match exactly.
bool sameName(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Being noreturn, it can end a reader that returns a value without a return statement after it.
[[noreturn]] void wrongKind(std::string_view column, std::string_view expected, const DatabaseValue& v) {
    throw RowDecodingError(std::string(column), "expected " + std::string(expected) + ", found " +
                                                    std::string(DatabaseValue::storageName(v.storage())));
}

}  // namespace

Row::Row(ColumnNames columns, std::vector<DatabaseValue> values) : columns_(std::move(columns)), values_(std::move(values)) {
    // resolve() dereferences columns_ without a check, so a row built without a list gets an empty
    // one.
    if (!columns_) columns_ = std::make_shared<const std::vector<std::string>>();
}

// Although const, this writes the cache inside the Column, so threads must not share a Column
// without their own locking.
void Row::resolve(const Column& column) const noexcept {
    const auto& names = *columns_;
    column.found_ = false;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (sameName(names[i], column.name_)) {
            column.index_ = i;
            column.found_ = true;
            // The first match wins when a result has the same name twice, as a join can.
            break;
        }
    }
    // Set after a miss as well, so that found_ belongs to this list either way.
    column.resolvedIn_ = columns_;
}

void Row::missing(const Column& column) {
    throw RowDecodingError(std::string(column.name()), "no such column in the row");
}

void Row::null(const Column& column) {
    throw RowDecodingError(std::string(column.name()), "NULL where a value is required");
}

std::string Row::text(const Column& column) const {
    const DatabaseValue& v = required(column);
    if (const auto* t = v.text()) return *t;
    // Bytes are taken as text unchanged, but numbers are refused rather than formatted.
    if (const auto* b = v.blob()) return std::string(b->view());
    wrongKind(column.name(), "TEXT", v);
}

std::optional<std::string> Row::optionalText(const Column& column) const {
    // An absent column still throws here, so nullopt means NULL and nothing else.
    if (present(column).isNull()) return std::nullopt;
    return text(column);
}

std::int64_t Row::integer(const Column& column) const {
    const DatabaseValue& v = required(column);
    if (auto i = v.integer()) return *i;
    // A whole REAL inside the range of a 64-bit integer (2^63 itself is not).
    if (auto d = v.real(); d && std::isfinite(*d) && *d == std::trunc(*d) && *d >= -0x1p63 && *d < 0x1p63) {
        // The range test must come before this cast, which is undefined for a double that does not
        // fit. 4.0 gives 4, while 2.5 already fails the comparison with its truncated value.
        return static_cast<std::int64_t>(*d);
    }
    wrongKind(column.name(), "INTEGER", v);
}

std::optional<std::int64_t> Row::optionalInteger(const Column& column) const {
    if (present(column).isNull()) return std::nullopt;
    return integer(column);
}

double Row::real(const Column& column) const {
    const DatabaseValue& v = required(column);
    if (auto d = v.real()) return *d;
    wrongKind(column.name(), "REAL", v);
}

std::optional<double> Row::optionalReal(const Column& column) const {
    if (present(column).isNull()) return std::nullopt;
    return real(column);
}

Data Row::blob(const Column& column) const {
    const DatabaseValue& v = required(column);
    if (const auto* b = v.blob()) return *b;
    if (const auto* t = v.text()) return Data::fromString(*t);
    wrongKind(column.name(), "BLOB", v);
}

std::optional<Data> Row::optionalBlob(const Column& column) const {
    if (present(column).isNull()) return std::nullopt;
    return blob(column);
}

Date Row::date(const Column& column) const { return DatabaseCoding::date(required(column), column.name()); }

std::optional<Date> Row::optionalDate(const Column& column) const {
    const DatabaseValue& v = present(column);
    if (v.isNull()) return std::nullopt;
    return DatabaseCoding::date(v, column.name());
}

}  // namespace platform::db
