#pragma once
// The default textual forms that debug descriptions print for values:
// `Optional("text")`, `Optional(1.5)`, `nil`, `[a, b]` and records as
// `Type(field: value, ...)`.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "QuorvoSDK/ModelDescription.hpp"

namespace quorvo::sdk::debugtext {

/// A double as the platform prints it: "1.0", "0.25", "inf", "nan".
inline std::string number(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    std::string text = fmt::format("{}", value);
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

inline std::string optional(const std::optional<std::string>& value) { return ModelDescription::optionalText(value); }
inline std::string optional(const std::optional<double>& value) {
    return value ? "Optional(" + number(*value) + ")" : "nil";
}
inline std::string optional(const std::optional<std::int64_t>& value) {
    return value ? "Optional(" + std::to_string(*value) + ")" : "nil";
}

inline std::string list(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + items[i];
    return out + "]";
}

inline std::string record(const std::string& type, const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string out = type + "(";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        out += (i ? ", " : "") + fields[i].first + ": " + fields[i].second;
    }
    return out + ")";
}

}  // namespace quorvo::sdk::debugtext
