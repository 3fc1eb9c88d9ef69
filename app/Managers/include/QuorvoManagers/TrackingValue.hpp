/*
 * Stores a parameter as one tagged value that can nest dictionaries and lists of itself; the
 * constructor chosen sets the tag, and reads hand the value back without conversion.
 */
#pragma once
// A parameter value of the setup library's first-party tracking: Boolean,
// integer, double, text, dictionary, list or null.
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace quorvo::managers {

class TrackingValue {
public:
    using Dictionary = std::map<std::string, TrackingValue>;
    using List = std::vector<TrackingValue>;

    TrackingValue() : v_(nullptr) {}
    TrackingValue(std::nullptr_t) : v_(nullptr) {}
    TrackingValue(bool value) : v_(value) {}
    TrackingValue(std::int64_t value) : v_(value) {}
    // Without this overload an int argument such as 3 would be ambiguous between the Boolean,
    // 64-bit and double constructors.
    TrackingValue(int value) : v_(static_cast<std::int64_t>(value)) {}
    TrackingValue(double value) : v_(value) {}
    TrackingValue(std::string value) : v_(std::move(value)) {}
    // Takes literals as text: otherwise "3" would prefer the pointer-to-Boolean conversion. The
    // pointer must not be null.
    TrackingValue(const char* value) : v_(std::string(value)) {}
    TrackingValue(Dictionary value) : v_(std::move(value)) {}
    TrackingValue(List value) : v_(std::move(value)) {}

    template <class T>
    const T* get_if() const noexcept {
        return std::get_if<T>(&v_);
    }
    bool isNull() const noexcept { return std::holds_alternative<std::nullptr_t>(v_); }

    friend bool operator==(const TrackingValue&, const TrackingValue&) = default;

private:
    std::variant<std::nullptr_t, bool, std::int64_t, double, std::string, Dictionary, List> v_;
};

using TrackingParameters = TrackingValue::Dictionary;

}  // namespace quorvo::managers
