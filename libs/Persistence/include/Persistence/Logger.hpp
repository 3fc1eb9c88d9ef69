#pragma once
// Reports of a logged storage: called after each successful read (with what
// was read) and each successful write (with what was written).
// `Logger::print` writes one line per report to standard output (the console
// sink): "<read label>: nothing read", "<read label>: <value>", "<write
// label>: <value>", the value in its default textual form.
#include <concepts>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>

#include <fmt/format.h>

#include "platform/core/Console.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/ObjectDescription.hpp"

namespace persistence {

namespace detail {
template <class T>
std::string defaultDescription(const T& value) {
    if constexpr (std::is_same_v<T, std::string>) {
        return value;
    } else if constexpr (std::is_same_v<T, bool>) {
        return value ? "true" : "false";
    } else if constexpr (std::is_same_v<T, platform::Data>) {
        return std::to_string(value.size()) + " bytes";
    } else if constexpr (requires { { value.description() } -> std::convertible_to<std::string>; }) {
        return value.description();
    } else if constexpr (fmt::is_formattable<T>::value) {
        return fmt::format("{}", value);
    } else {
        return "<value>";
    }
}
}  // namespace detail

template <class Value>
struct Logger {
    std::function<void(const std::optional<Value>&)> logRead;
    std::function<void(const Value&)> logWrite;

    static Logger print(std::string readLabel, std::string writeLabel) {
        return Logger{
            [readLabel](const std::optional<Value>& value) {
                platform::console::print(value ? readLabel + ": " + detail::defaultDescription(*value)
                                               : readLabel + ": nothing read");
            },
            [writeLabel](const Value& value) {
                platform::console::print(writeLabel + ": " + detail::defaultDescription(value));
            }};
    }
};

}  // namespace persistence
