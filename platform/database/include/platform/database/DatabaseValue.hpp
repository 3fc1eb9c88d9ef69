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

    // The constructors, copies, moves and the destructor are defined with
    // the storage in DatabaseValue.cpp: its variant code is then generated
    // once instead of in each source that binds or reads a value.
    DatabaseValue() noexcept;  // NULL
    DatabaseValue(std::nullptr_t) noexcept;
    DatabaseValue(bool v) noexcept;
    DatabaseValue(int v) noexcept;
    DatabaseValue(long v) noexcept;
    DatabaseValue(long long v) noexcept;
    DatabaseValue(double v) noexcept;
    DatabaseValue(std::string v);
    DatabaseValue(std::string_view v);
    DatabaseValue(const char* v);
    DatabaseValue(Data v);
    DatabaseValue(const DatabaseValue&);
    DatabaseValue(DatabaseValue&&) noexcept;
    DatabaseValue& operator=(const DatabaseValue&);
    DatabaseValue& operator=(DatabaseValue&&) noexcept;
    ~DatabaseValue();
    template <class T>
    DatabaseValue(const std::optional<T>& v) {
        if (v) *this = DatabaseValue(*v);
    }

    /// The value replaced in place, the room of a text held before used
    /// again (reading many rows into one).
    void setNull() noexcept { v_.emplace<std::monostate>(); }
    void setInteger(std::int64_t v) noexcept { v_.emplace<std::int64_t>(v); }
    void setReal(double v) noexcept { v_.emplace<double>(v); }
    void setText(std::string_view text) {
        if (auto* held = std::get_if<std::string>(&v_)) {
            held->assign(text);
        } else {
            v_.emplace<std::string>(text);
        }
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

    friend bool operator==(const DatabaseValue&, const DatabaseValue&);

private:
    using Value = std::variant<std::monostate, std::int64_t, double, std::string, Data>;
    Value v_;
};

}  // namespace platform::db
