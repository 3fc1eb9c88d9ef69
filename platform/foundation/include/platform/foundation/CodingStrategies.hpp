/*
 * Each strategy is a small value made of a kind that selects the conversion and the payload that
 * kind needs: a formatter, a callback or replacement texts. The static functions build these
 * values and leave the payloads of other kinds empty, so kind has to be looked at before a payload
 * is used. Encoding and decoding have separate types with nothing linking them, so whoever sets up
 * a writer and a reader must choose matching pairs.
 */
#pragma once
// How the JSON coders write and read dates, bytes, non-finite doubles and
// member names. Defaults: dates as seconds since 2001-01-01, bytes as
// Base64, non-finite doubles refused, member names as given.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/CodingKey.hpp"
#include "platform/foundation/Date.hpp"

namespace platform {

// Declarations are enough here because these types appear only behind a shared_ptr, as references
// or in std::function signatures. Code that calls a callback returning Data needs the full Data
// type.
class Encoder;
class Decoder;
class DateFormatter;
class Data;

// An aggregate: the factories fill it by position as kind, formatter, custom_, so reordering the
// members breaks their brace lists.
struct DateEncodingStrategy {
    enum class Kind { deferredToDate, secondsSince1970, millisecondsSince1970, iso8601, formatted, custom };
    Kind kind = Kind::deferredToDate;
    // Copies of a strategy share this one formatter and keep it alive. formatted() stores the
    // pointer as given, so a null stays null.
    std::shared_ptr<const DateFormatter> formatter;
    // The trailing underscore is needed because a class cannot have a data member and a static
    // function both called custom.
    std::function<void(Date, Encoder&)> custom_;

    /// Seconds since 2001-01-01 as a number (the default).
    static DateEncodingStrategy deferredToDate() { return {}; }
    static DateEncodingStrategy secondsSince1970() { return {Kind::secondsSince1970, nullptr, nullptr}; }
    static DateEncodingStrategy millisecondsSince1970() { return {Kind::millisecondsSince1970, nullptr, nullptr}; }
    /// Internet date-time text in UTC, e.g. "2021-03-04T05:06:07Z".
    static DateEncodingStrategy iso8601() { return {Kind::iso8601, nullptr, nullptr}; }
    static DateEncodingStrategy formatted(std::shared_ptr<const DateFormatter> f) {
        return {Kind::formatted, std::move(f), nullptr};
    }
    static DateEncodingStrategy custom(std::function<void(Date, Encoder&)> f) {
        return {Kind::custom, nullptr, std::move(f)};
    }
};

// The kind must match the one used for writing. For example, the number 0 written with
// deferredToDate means 2001-01-01, but read as secondsSince1970 it means 1970-01-01, which is
// 978307200 seconds earlier.
struct DateDecodingStrategy {
    enum class Kind { deferredToDate, secondsSince1970, millisecondsSince1970, iso8601, formatted, custom };
    Kind kind = Kind::deferredToDate;
    std::shared_ptr<const DateFormatter> formatter;
    std::function<Date(Decoder&)> custom_;

    static DateDecodingStrategy deferredToDate() { return {}; }
    static DateDecodingStrategy secondsSince1970() { return {Kind::secondsSince1970, nullptr, nullptr}; }
    static DateDecodingStrategy millisecondsSince1970() { return {Kind::millisecondsSince1970, nullptr, nullptr}; }
    static DateDecodingStrategy iso8601() { return {Kind::iso8601, nullptr, nullptr}; }
    static DateDecodingStrategy formatted(std::shared_ptr<const DateFormatter> f) {
        return {Kind::formatted, std::move(f), nullptr};
    }
    static DateDecodingStrategy custom(std::function<Date(Decoder&)> f) {
        return {Kind::custom, nullptr, std::move(f)};
    }
};

struct DataEncodingStrategy {
    enum class Kind { deferredToData, base64, custom };
    // This initialiser makes base64 the default. Without it, the empty braces in base64() would
    // give the zero enumerator, deferredToData.
    Kind kind = Kind::base64;
    std::function<void(const Data&, Encoder&)> custom_;

    /// An array of byte values.
    static DataEncodingStrategy deferredToData() { return {Kind::deferredToData, nullptr}; }
    /// Base64 text (the default).
    static DataEncodingStrategy base64() { return {}; }
    static DataEncodingStrategy custom(std::function<void(const Data&, Encoder&)> f) {
        return {Kind::custom, std::move(f)};
    }
};

struct DataDecodingStrategy {
    enum class Kind { deferredToData, base64, custom };
    Kind kind = Kind::base64;
    std::function<Data(Decoder&)> custom_;

    static DataDecodingStrategy deferredToData() { return {Kind::deferredToData, nullptr}; }
    static DataDecodingStrategy base64() { return {}; }
    static DataDecodingStrategy custom(std::function<Data(Decoder&)> f) { return {Kind::custom, std::move(f)}; }
};

struct NonConformingFloatEncodingStrategy {
    bool convertsToString = false;
    // Filled only by convertToString(), and empty while convertsToString is false. All three are
    // plain strings, so swapped arguments still compile; the order is positive, negative, nan.
    std::string positiveInfinity, negativeInfinity, nan;

    /// Refuse non-finite values with EncodingError.invalidValue (the default).
    static NonConformingFloatEncodingStrategy throwError() { return {}; }
    static NonConformingFloatEncodingStrategy convertToString(std::string posInf, std::string negInf,
                                                              std::string nanText) {
        return {true, std::move(posInf), std::move(negInf), std::move(nanText)};
    }
};

// For infinities and nan to survive a round trip, these texts must equal the ones given to the
// encoding strategy.
struct NonConformingFloatDecodingStrategy {
    bool convertsFromString = false;
    std::string positiveInfinity, negativeInfinity, nan;

    static NonConformingFloatDecodingStrategy throwError() { return {}; }
    static NonConformingFloatDecodingStrategy convertFromString(std::string posInf, std::string negInf,
                                                                std::string nanText) {
        return {true, std::move(posInf), std::move(negInf), std::move(nanText)};
    }
};

struct KeyEncodingStrategy {
    enum class Kind { useDefaultKeys, convertToSnakeCase, custom };
    Kind kind = Kind::useDefaultKeys;
    /// Receives the coding path ending in the key; returns the key to write.
    std::function<std::string(const CodingPath&)> custom_;

    static KeyEncodingStrategy useDefaultKeys() { return {}; }
    /// createdAt -> created_at, myURLValue -> my_url_value.
    static KeyEncodingStrategy convertToSnakeCase() { return {Kind::convertToSnakeCase, nullptr}; }
    // The callback sees the whole path, so it can treat the same member name differently by depth,
    // as in "items.Index 0.name", but it returns the text of the last key alone.
    static KeyEncodingStrategy custom(std::function<std::string(const CodingPath&)> f) {
        return {Kind::custom, std::move(f)};
    }
};

struct KeyDecodingStrategy {
    enum class Kind { useDefaultKeys, convertFromSnakeCase, custom };
    Kind kind = Kind::useDefaultKeys;
    /// Receives the coding path ending in the key as written; returns the key to match.
    std::function<std::string(const CodingPath&)> custom_;

    static KeyDecodingStrategy useDefaultKeys() { return {}; }
    /// created_at -> createdAt; leading and trailing underscores are kept.
    static KeyDecodingStrategy convertFromSnakeCase() { return {Kind::convertFromSnakeCase, nullptr}; }
    static KeyDecodingStrategy custom(std::function<std::string(const CodingPath&)> f) {
        return {Kind::custom, std::move(f)};
    }
};

/// The key conversions themselves.
std::string convertToSnakeCase(std::string_view key);
// Not an exact inverse of convertToSnakeCase, since the underscored form loses runs of capitals:
// myURLValue becomes my_url_value, which comes back as myUrlValue.
std::string convertFromSnakeCase(std::string_view key);

}  // namespace platform
