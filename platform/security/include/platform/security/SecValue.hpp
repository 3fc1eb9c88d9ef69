#pragma once
// The values keychain calls take and give back, modelled on the platform's
// Core Foundation objects: null, Booleans, integers, doubles, texts, bytes,
// dates, arrays, dictionaries whose keys may be any value (kept in insertion
// order, as `allKeys` reports them) and opaque objects such as access-control
// references, which have a description but no property-list form.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/foundation/Data.hpp"
#include "platform/foundation/Date.hpp"

namespace platform::security {

class SecValue {
public:
    using Data = platform::Data;
    using Date = platform::Date;
    using Array = std::vector<SecValue>;

    /// An object without a property-list form (for example an access-control
    /// reference). Two opaque values are equal when type and description are.
    struct Opaque {
        std::string typeName;
        std::string description;
        bool operator==(const Opaque&) const = default;
    };

    /// A dictionary in insertion order; setting an existing key replaces its
    /// value in place. Equality ignores order.
    class Dictionary {
    public:
        using Entry = std::pair<SecValue, SecValue>;

        Dictionary() = default;
        Dictionary(std::initializer_list<Entry> entries);

        const SecValue* find(const SecValue& key) const;
        const SecValue* find(std::string_view key) const;
        const SecValue* find(const std::string& key) const { return find(std::string_view(key)); }
        const SecValue* find(const char* key) const { return find(std::string_view(key)); }
        bool contains(std::string_view key) const { return find(key) != nullptr; }
        void set(SecValue key, SecValue value);
        bool erase(const SecValue& key);
        bool erase(std::string_view key);
        bool erase(const std::string& key) { return erase(std::string_view(key)); }
        bool erase(const char* key) { return erase(std::string_view(key)); }

        const std::vector<Entry>& entries() const noexcept { return entries_; }
        std::size_t size() const noexcept { return entries_.size(); }
        bool empty() const noexcept { return entries_.empty(); }

        /// The platform's `descriptionInStringsFileFormat`: one
        /// `"key" = "value";` line per entry.
        std::string descriptionInStringsFileFormat() const;

        bool operator==(const Dictionary& other) const;

    private:
        std::vector<Entry> entries_;
    };

    using Storage = std::variant<std::monostate, bool, std::int64_t, double, std::string, Data,
                                 Date, Array, Dictionary, Opaque>;

    // The constructors, copies, moves and the destructor are defined with
    // the storage in SecValue.cpp: its variant code is then generated once
    // instead of in each source that holds a value.
    SecValue() noexcept;
    SecValue(std::nullptr_t) noexcept;
    SecValue(bool v) noexcept;
    SecValue(int v) noexcept;
    SecValue(long v) noexcept;
    SecValue(long long v) noexcept;
    SecValue(double v) noexcept;
    SecValue(std::string v);
    SecValue(std::string_view v);
    SecValue(const char* v);
    SecValue(Data v);
    SecValue(Date v) noexcept;
    SecValue(Array v);
    SecValue(Dictionary v);
    SecValue(Opaque v);
    SecValue(const SecValue&);
    SecValue(SecValue&&) noexcept;
    SecValue& operator=(const SecValue&);
    SecValue& operator=(SecValue&&) noexcept;
    ~SecValue();

    bool isNull() const noexcept { return std::holds_alternative<std::monostate>(value_); }
    template <class T>
    const T* get_if() const noexcept {
        return std::get_if<T>(&value_);
    }
    template <class T>
    bool is() const noexcept {
        return std::holds_alternative<T>(value_);
    }
    const Storage& storage() const noexcept { return value_; }

    /// The ordinary description of the value, as the platform prints it.
    std::string description() const;

    bool operator==(const SecValue& other) const;

private:
    Storage value_;
};

using SecDictionary = SecValue::Dictionary;
using SecData = SecValue::Data;

}  // namespace platform::security
