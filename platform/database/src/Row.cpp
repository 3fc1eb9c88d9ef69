#include "platform/database/Row.hpp"

#include <cmath>

#include "platform/database/RowDecodingError.hpp"

namespace platform::db {
namespace {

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

[[noreturn]] void wrongKind(std::string_view column, std::string_view expected, const DatabaseValue& v) {
    throw RowDecodingError(std::string(column), "expected " + std::string(expected) + ", found " +
                                                    std::string(DatabaseValue::storageName(v.storage())));
}

}  // namespace

Row::Row(ColumnNames columns, std::vector<DatabaseValue> values) : columns_(std::move(columns)), values_(std::move(values)) {
    if (!columns_) columns_ = std::make_shared<const std::vector<std::string>>();
}

const DatabaseValue* Row::value(std::string_view column) const noexcept {
    const auto& names = *columns_;
    for (std::size_t i = 0; i < names.size() && i < values_.size(); ++i) {
        if (sameName(names[i], column)) return &values_[i];
    }
    return nullptr;
}

const DatabaseValue& Row::present(std::string_view column) const {
    const DatabaseValue* v = value(column);
    if (!v) throw RowDecodingError(std::string(column), "no such column in the row");
    return *v;
}

const DatabaseValue& Row::required(std::string_view column) const {
    const DatabaseValue& v = present(column);
    if (v.isNull()) throw RowDecodingError(std::string(column), "NULL where a value is required");
    return v;
}

std::string Row::text(std::string_view column) const {
    const DatabaseValue& v = required(column);
    if (const auto* t = v.text()) return *t;
    if (const auto* b = v.blob()) return std::string(b->view());
    wrongKind(column, "TEXT", v);
}

std::optional<std::string> Row::optionalText(std::string_view column) const {
    if (present(column).isNull()) return std::nullopt;
    return text(column);
}

std::int64_t Row::integer(std::string_view column) const {
    const DatabaseValue& v = required(column);
    if (auto i = v.integer()) return *i;
    // A whole REAL inside the range of a 64-bit integer (2^63 itself is not).
    if (auto d = v.real(); d && std::isfinite(*d) && *d == std::trunc(*d) && *d >= -0x1p63 && *d < 0x1p63) {
        return static_cast<std::int64_t>(*d);
    }
    wrongKind(column, "INTEGER", v);
}

std::optional<std::int64_t> Row::optionalInteger(std::string_view column) const {
    if (present(column).isNull()) return std::nullopt;
    return integer(column);
}

double Row::real(std::string_view column) const {
    const DatabaseValue& v = required(column);
    if (auto d = v.real()) return *d;
    wrongKind(column, "REAL", v);
}

std::optional<double> Row::optionalReal(std::string_view column) const {
    if (present(column).isNull()) return std::nullopt;
    return real(column);
}

Data Row::blob(std::string_view column) const {
    const DatabaseValue& v = required(column);
    if (const auto* b = v.blob()) return *b;
    if (const auto* t = v.text()) return Data::fromString(*t);
    wrongKind(column, "BLOB", v);
}

std::optional<Data> Row::optionalBlob(std::string_view column) const {
    if (present(column).isNull()) return std::nullopt;
    return blob(column);
}

Date Row::date(std::string_view column) const { return DatabaseCoding::date(required(column), column); }

std::optional<Date> Row::optionalDate(std::string_view column) const {
    const DatabaseValue& v = present(column);
    if (v.isNull()) return std::nullopt;
    return DatabaseCoding::date(v, column);
}

}  // namespace platform::db
