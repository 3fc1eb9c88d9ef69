#pragma once
// The analytics parameter value of the setup library, and its conversions
// for the two libraries it feeds: the analytics library's values and the
// monitoring library's JSON values. Parameters travel as maps from text to
// TrackingValue.
//
//   TrackingParameters parameters{{"source", TrackingValue("push")}, {"count", TrackingValue(3)}};
//   nimbl::NimblDictionary forAnalytics = nimblValues(parameters);
//   tinglet::DebugEvent::Info forMonitoring = jsonValues(parameters);
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Brasko/JSONValue.hpp"
#include "Nimbl/NimblValue.hpp"

namespace tamblo {

class TrackingValue {
public:
    using Dictionary = std::map<std::string, TrackingValue>;
    using Array = std::vector<TrackingValue>;
    /// The cases, in their order.
    enum class Kind { bool_, int_, double_, string, dictionary, array, null };

    TrackingValue() noexcept : v_(std::monostate{}) {}
    TrackingValue(bool value) noexcept : v_(value) {}                                 // NOLINT
    TrackingValue(int value) noexcept : v_(static_cast<std::int64_t>(value)) {}       // NOLINT
    TrackingValue(std::int64_t value) noexcept : v_(value) {}                         // NOLINT
    TrackingValue(double value) noexcept : v_(value) {}                               // NOLINT
    TrackingValue(std::string text) : v_(std::move(text)) {}                          // NOLINT
    TrackingValue(const char* text) : v_(std::string(text)) {}                        // NOLINT
    TrackingValue(Dictionary entries) : v_(std::move(entries)) {}                     // NOLINT
    TrackingValue(Array elements) : v_(std::move(elements)) {}                        // NOLINT
    static TrackingValue null() { return TrackingValue(); }

    /// A JSON string, integer, double or Boolean as the matching case;
    /// nothing for an object, an array, a date or null.
    static std::optional<TrackingValue> fromJSON(const brasko::JSONValue& json);

    Kind kind() const noexcept { return static_cast<Kind>(v_.index()); }
    const bool* boolValue() const noexcept { return std::get_if<bool>(&v_); }
    const std::int64_t* intValue() const noexcept { return std::get_if<std::int64_t>(&v_); }
    const double* doubleValue() const noexcept { return std::get_if<double>(&v_); }
    const std::string* stringValue() const noexcept { return std::get_if<std::string>(&v_); }
    const Dictionary* dictionaryValue() const noexcept { return std::get_if<Dictionary>(&v_); }
    const Array* arrayValue() const noexcept { return std::get_if<Array>(&v_); }

    /// The analytics library's value, case by case to any depth (null: the
    /// platform's null object).
    nimbl::NimblValue nimblValue() const;
    /// The JSON value, case by case to any depth; never a date.
    brasko::JSONValue jsonValue() const;

    friend bool operator==(const TrackingValue&, const TrackingValue&) = default;

private:
    std::variant<bool, std::int64_t, double, std::string, Dictionary, Array, std::monostate> v_;
};

using TrackingParameters = std::map<std::string, TrackingValue>;

/// Every value converted, keys unchanged.
nimbl::NimblDictionary nimblValues(const TrackingParameters& parameters);
std::map<std::string, brasko::JSONValue> jsonValues(const TrackingParameters& parameters);

}  // namespace tamblo
