#pragma once
// A property-list value: text, integer, double, Boolean, date, bytes, array
// or text-keyed dictionary. Booleans stay apart from numbers (true is not 1),
// and integers from doubles, so a value reads back as the kind it was
// stored as. User defaults and bundle information dictionaries hold these.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/foundation/Data.hpp"
#include "platform/foundation/Date.hpp"

namespace platform {

class PropertyList {
public:
    using Array = std::vector<PropertyList>;
    using Dictionary = std::map<std::string, PropertyList, std::less<>>;
    enum class Kind : std::uint8_t { string, integer, real, boolean, date, data, array, dictionary };

    // Every constructor, copy, move and the destructor are defined with the
    // value's storage in PropertyList.cpp: the storage's variant code is then
    // generated once instead of in each source that holds a value.
    PropertyList();
    PropertyList(std::string v);
    PropertyList(std::string_view v);
    PropertyList(const char* v);
    PropertyList(bool v);
    PropertyList(int v);
    PropertyList(long v);
    PropertyList(long long v);
    PropertyList(unsigned v);
    /// Unsigned values beyond the signed 64-bit range are kept as doubles.
    PropertyList(unsigned long v);
    PropertyList(unsigned long long v);
    PropertyList(double v);
    PropertyList(Date v);
    PropertyList(Data v);
    PropertyList(Array v);
    PropertyList(Dictionary v);
    PropertyList(const std::vector<std::string>& v);
    PropertyList(const std::map<std::string, std::int64_t>& v);
    PropertyList(const PropertyList&);
    PropertyList(PropertyList&&) noexcept;
    PropertyList& operator=(const PropertyList&);
    PropertyList& operator=(PropertyList&&) noexcept;
    ~PropertyList();

    Kind kind() const noexcept { return static_cast<Kind>(v_.index()); }
    template <class T>
    const T* get_if() const noexcept {
        return std::get_if<T>(&v_);
    }
    template <class T>
    T* get_if() noexcept {
        return std::get_if<T>(&v_);
    }
    template <class T>
    bool is() const noexcept {
        return std::holds_alternative<T>(v_);
    }

    const std::string* stringValue() const noexcept { return get_if<std::string>(); }
    const Array* arrayValue() const noexcept { return get_if<Array>(); }
    const Dictionary* dictionaryValue() const noexcept { return get_if<Dictionary>(); }
    const Data* dataValue() const noexcept { return get_if<Data>(); }
    const Date* dateValue() const noexcept { return get_if<Date>(); }
    /// An integer, a double or a Boolean (as 0 or 1) as a double.
    std::optional<double> numberValue() const noexcept;
    bool isNumber() const noexcept {
        return is<std::int64_t>() || is<double>() || is<bool>();
    }

    /// The dictionary member under `key`, or null.
    const PropertyList* find(std::string_view key) const noexcept;

    /// The platform's description of the value ("1" for true, "(\n    a\n)"
    /// for an array, ...), as printing it shows.
    std::string description() const;

    friend bool operator==(const PropertyList&, const PropertyList&);

private:
    using Storage = std::variant<std::string, std::int64_t, double, bool, Date, Data, Array, Dictionary>;
    Storage v_;
};

}  // namespace platform
