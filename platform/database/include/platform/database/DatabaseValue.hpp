#pragma once
// One SQLite value: NULL, a 64-bit integer, a real, a text or a blob. The
// values a statement binds and the values a row holds.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/foundation/Data.hpp"

namespace platform::db {

class DatabaseValue {
public:
    enum class Storage { null, integer, real, text, blob };

    DatabaseValue() = default;  // NULL
    DatabaseValue(std::nullptr_t) {}
    DatabaseValue(bool v) : v_(static_cast<std::int64_t>(v ? 1 : 0)) {}
    DatabaseValue(int v) : v_(static_cast<std::int64_t>(v)) {}
    DatabaseValue(long v) : v_(static_cast<std::int64_t>(v)) {}
    DatabaseValue(long long v) : v_(static_cast<std::int64_t>(v)) {}
    DatabaseValue(double v) : v_(v) {}
    DatabaseValue(std::string v) : v_(std::move(v)) {}
    DatabaseValue(std::string_view v) : v_(std::string(v)) {}
    DatabaseValue(const char* v) : v_(std::string(v)) {}
    DatabaseValue(Data v) : v_(std::move(v)) {}
    /// NULL when absent, else the value.
    template <class T>
    DatabaseValue(const std::optional<T>& v) {
        if (v) *this = DatabaseValue(*v);
    }

    Storage storage() const noexcept { return static_cast<Storage>(v_.index()); }
    bool isNull() const noexcept { return storage() == Storage::null; }

    /// The integer, or nothing when the value is not stored as an integer.
    std::optional<std::int64_t> integer() const noexcept;
    /// The number (integer or real), or nothing.
    std::optional<double> real() const noexcept;
    const std::string* text() const noexcept { return std::get_if<std::string>(&v_); }
    const Data* blob() const noexcept { return std::get_if<Data>(&v_); }

    /// "NULL", "42", "1.5", "'text'" (quotes doubled), "<3 bytes>".
    std::string description() const;
    /// "NULL", "INTEGER", "REAL", "TEXT", "BLOB".
    static std::string_view storageName(Storage storage) noexcept;

    friend bool operator==(const DatabaseValue&, const DatabaseValue&) = default;

private:
    std::variant<std::monostate, std::int64_t, double, std::string, Data> v_;
};

}  // namespace platform::db
