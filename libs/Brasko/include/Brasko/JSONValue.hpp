#pragma once
// The libraries' dynamically typed JSON value: text, 64-bit integer, double,
// boolean, object, array, date (an instant with the text format it is
// written in) and null. Reading a value keeps integers, doubles and booleans
// apart and recognises dates written in the two ISO 8601 forms; writing a
// date uses its own format in UTC.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/foundation/Coding.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/DateFormatter.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/JSONEncoder.hpp"

namespace brasko {

class JSONValue {
public:
    /// The two text forms of dates, in this order.
    enum class DateFormat {
        iso8601,                  // "yyyy-MM-dd'T'HH:mm:ssZ"
        iso8601WithMilliseconds,  // "yyyy-MM-dd'T'HH:mm:ss.SSSZ"
    };
    static constexpr std::array<DateFormat, 2> dateFormatAllCases{DateFormat::iso8601,
                                                                  DateFormat::iso8601WithMilliseconds};
    /// The shared formatter of a format (en_US_POSIX, UTC), built on first use.
    static const platform::DateFormatter& formatter(DateFormat format);

    /// The cases, in declaration order (the position feeds the hash).
    enum class Kind { string, int_, double_, bool_, object, array, date, null };

    using Object = std::map<std::string, JSONValue>;
    using Array = std::vector<JSONValue>;
    struct DateValue {
        platform::Date date;
        DateFormat format = DateFormat::iso8601;
        friend bool operator==(const DateValue&, const DateValue&) = default;
    };

    // Case constructors.
    static JSONValue string(std::string text) { return JSONValue(std::move(text)); }
    static JSONValue int_(std::int64_t value) { return JSONValue(value); }
    static JSONValue double_(double value) { return JSONValue(value); }
    static JSONValue bool_(bool value) { return JSONValue(value); }
    static JSONValue object(Object members) {
        JSONValue v;
        v.v_ = std::move(members);
        return v;
    }
    static JSONValue array(Array elements) {
        JSONValue v;
        v.v_ = std::move(elements);
        return v;
    }
    static JSONValue date(platform::Date date, DateFormat format) {
        JSONValue v;
        v.v_ = DateValue{date, format};
        return v;
    }
    static JSONValue null() { return JSONValue(); }

    // Literal forms.
    JSONValue() noexcept : v_(std::monostate{}) {}
    JSONValue(std::nullptr_t) noexcept : v_(std::monostate{}) {}
    JSONValue(const char* text) : v_(std::string(text)) {}
    JSONValue(std::string text) : v_(std::move(text)) {}
    JSONValue(std::string_view text) : v_(std::string(text)) {}
    JSONValue(char character) : v_(std::string(1, character)) {}
    JSONValue(bool value) noexcept : v_(value) {}
    template <class I>
        requires(std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, char>)
    JSONValue(I value) noexcept : v_(static_cast<std::int64_t>(value)) {}
    template <class F>
        requires std::is_floating_point_v<F>
    JSONValue(F value) noexcept : v_(static_cast<double>(value)) {}
    /// A list literal: an array in the written order. Braces always make a
    /// list (`JSONValue{v}` is an array of one); copy with parentheses.
    JSONValue(std::initializer_list<JSONValue> elements) : v_(Array(elements)) {}
    /// A key-value list literal; a repeated key stops the process with
    /// "Duplicate values for key: '<key>'".
    static JSONValue dictionaryLiteral(std::initializer_list<std::pair<std::string, JSONValue>> entries);

    Kind kind() const noexcept { return static_cast<Kind>(v_.index()); }
    bool isNull() const noexcept { return kind() == Kind::null; }
    const std::string* stringValue() const noexcept { return std::get_if<std::string>(&v_); }
    std::optional<std::int64_t> intValue() const noexcept;
    std::optional<double> doubleValue() const noexcept;
    std::optional<bool> boolValue() const noexcept;
    const Object* objectValue() const noexcept { return std::get_if<Object>(&v_); }
    const Array* arrayValue() const noexcept { return std::get_if<Array>(&v_); }
    std::optional<DateValue> dateValue() const noexcept;

    /// Writes the value as one single value.
    void encode(platform::Encoder& encoder) const;
    /// Reads one single value: an integer, else a double, a boolean, an
    /// object, an array, a date text, a text, null — the first that reads.
    /// Anything else is a type mismatch "Not a JSON".
    static JSONValue decode(platform::Decoder& decoder);

    /// `init(encodable:)`: the JSON form of a value, read back as a JSONValue
    /// (default coder settings: dates become doubles, bytes Base64 texts).
    template <class T>
        requires platform::Encodable<T>
    static JSONValue fromEncodable(const T& value) {
        platform::JSONNode node = platform::JSONEncoder().encodeToNode(value);
        return platform::JSONDecoder().decodeNode<JSONValue>(node);
    }

    /// `decode(as:)`: a value of `T` read from this value's JSON form.
    template <class T>
        requires platform::Decodable<T>
    T decode() const {
        platform::JSONNode node = platform::JSONEncoder().encodeToNode(*this);
        return platform::JSONDecoder().decodeNode<T>(node);
    }

    /// Same case and equal payloads: texts by canonical equivalence, doubles
    /// numerically, objects regardless of order, dates by instant and format.
    friend bool operator==(const JSONValue& a, const JSONValue& b);

    /// Consistent with equality; object entries combine regardless of order.
    std::size_t hashValue() const;

    /// The text form: "a" in double quotes, 1, 1.0, true, ["k": 1], [1, 2],
    /// the formatted date, null.
    std::string description() const;
    std::string debugDescription() const { return description(); }

    static constexpr std::string_view codingTypeName = "JSONValue";

private:
    std::variant<std::string, std::int64_t, double, bool, Object, Array, DateValue, std::monostate> v_;
};

}  // namespace brasko

template <>
struct std::hash<brasko::JSONValue> {
    std::size_t operator()(const brasko::JSONValue& value) const { return value.hashValue(); }
};
