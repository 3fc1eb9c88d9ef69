#pragma once
// The severity of the analytics library's own debug events, with its wire
// names ("Debug" ... "Critical") and integer values 0 to 4.
#include <array>
#include <optional>
#include <string_view>

namespace nimbl {

enum class Severity { debug = 0, notice = 1, warning = 2, error = 3, critical = 4 };

inline constexpr std::array<Severity, 5> severityAllCases{Severity::debug, Severity::notice, Severity::warning,
                                                          Severity::error, Severity::critical};

/// None outside 0 to 4.
constexpr std::optional<Severity> severity(int rawValue) noexcept {
    if (rawValue < 0 || rawValue > 4) return std::nullopt;
    return static_cast<Severity>(rawValue);
}

constexpr std::string_view wireName(Severity severity) noexcept {
    constexpr std::array<std::string_view, 5> names{"Debug", "Notice", "Warning", "Error", "Critical"};
    return names[static_cast<int>(severity)];
}

}  // namespace nimbl
