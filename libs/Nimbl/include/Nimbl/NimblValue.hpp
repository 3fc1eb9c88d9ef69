#pragma once
// The values callers hand to the analytics library (event parameters,
// session data, user properties) and the JSON each one stands for:
//
//   text                      -> string              UUID      -> upper-case text
//   Boolean                   -> bool                Int64     -> int
//   UInt64 up to Int64's max  -> int; above it the exact decimal text (never wrapped)
//   double, float             -> double              Date      -> seconds since 1970
//   platform object (PropertyList): numbers and Booleans -> double (as the
//     platform's number object does), text -> string, date -> seconds since
//     1970, bytes -> Base64 text, arrays and dictionaries converted inside
//   array / dictionary of NimblValue -> array / object, converted all the way down
//   empty optional, nullptr   -> null                JSONValue -> itself
//
// The reverse conversion (`nimblValues`) hands stored data back: string,
// int, double and bool keep their kinds, a date comes back as a Date,
// objects and arrays convert inside, and nulls are left out (a null entry is
// missing from the dictionary, a null element from the array).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "Brasko/JSONValue.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "platform/foundation/UUID.hpp"

namespace nimbl {

class NimblValue;
using NimblDictionary = std::map<std::string, NimblValue>;
using NimblArray = std::vector<NimblValue>;
using JSONDictionary = std::map<std::string, brasko::JSONValue>;

class NimblValue {
public:
    /// null.
    NimblValue() noexcept : v_(std::monostate{}) {}
    NimblValue(std::nullptr_t) noexcept : v_(std::monostate{}) {}
    NimblValue(std::string text) : v_(std::move(text)) {}
    NimblValue(std::string_view text) : v_(std::string(text)) {}
    NimblValue(const char* text) : v_(std::string(text)) {}
    NimblValue(const platform::UUID& uuid) : v_(uuid) {}
    NimblValue(bool value) noexcept : v_(value) {}
    template <class I>
        requires(std::is_integral_v<I> && std::is_signed_v<I> && !std::is_same_v<I, char>)
    NimblValue(I value) noexcept : v_(static_cast<std::int64_t>(value)) {}
    template <class U>
        requires(std::is_integral_v<U> && std::is_unsigned_v<U> && !std::is_same_v<U, bool>)
    NimblValue(U value) noexcept : v_(static_cast<std::uint64_t>(value)) {}
    template <class F>
        requires std::is_floating_point_v<F>
    NimblValue(F value) noexcept : v_(static_cast<double>(value)) {}
    NimblValue(platform::Date date) noexcept : v_(date) {}
    NimblValue(platform::PropertyList object) : v_(std::move(object)) {}
    NimblValue(NimblArray elements) : v_(std::move(elements)) {}
    NimblValue(NimblDictionary entries) : v_(std::move(entries)) {}
    NimblValue(brasko::JSONValue value) : v_(std::move(value)) {}
    template <class T>
        requires std::is_constructible_v<NimblValue, const T&>
    NimblValue(const std::optional<T>& value) : NimblValue(value ? NimblValue(*value) : NimblValue()) {}
    template <class T>
        requires(std::is_constructible_v<NimblValue, const T&> && !std::is_same_v<T, NimblValue>)
    NimblValue(const std::vector<T>& elements) : v_(NimblArray(elements.begin(), elements.end())) {}
    template <class T>
        requires(std::is_constructible_v<NimblValue, const T&> && !std::is_same_v<T, NimblValue>)
    NimblValue(const std::map<std::string, T>& entries) : v_(NimblDictionary(entries.begin(), entries.end())) {}

    /// The JSON this value stands for.
    brasko::JSONValue jsonValue() const;

    bool isNull() const noexcept { return std::holds_alternative<std::monostate>(v_); }
    /// The held value when it is of kind T (std::string, platform::UUID, bool,
    /// std::int64_t, std::uint64_t, double, platform::Date,
    /// platform::PropertyList, NimblArray, NimblDictionary, brasko::JSONValue).
    template <class T>
    const T* get_if() const noexcept {
        return std::get_if<T>(&v_);
    }

    /// Equal when the JSON they stand for is equal.
    friend bool operator==(const NimblValue& a, const NimblValue& b) { return a.jsonValue() == b.jsonValue(); }

private:
    std::variant<std::monostate, std::string, platform::UUID, bool, std::int64_t, std::uint64_t, double, platform::Date,
                 platform::PropertyList, NimblArray, NimblDictionary, brasko::JSONValue>
        v_;
};

/// Every value converted to JSON.
JSONDictionary jsonValues(const NimblDictionary& values);
/// An array of strings in the same order.
brasko::JSONValue jsonValue(const std::vector<std::string>& texts);

/// The reverse conversion (see the file comment).
NimblDictionary nimblValues(const JSONDictionary& values);
NimblArray nimblValues(const brasko::JSONValue::Array& values);

}  // namespace nimbl
