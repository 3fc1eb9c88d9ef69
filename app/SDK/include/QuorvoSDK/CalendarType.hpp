#pragma once
// The kind of a statistics period, coded as its raw integer: weekly (0),
// monthly (1), yearly (2). A chart buckets its calls by weekday, day of the
// month or month respectively.
#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "platform/foundation/RawRepresentable.hpp"

namespace quorvo::sdk {

enum class CalendarType : std::int64_t { weekly = 0, monthly = 1, yearly = 2 };

/// The kind with that raw value; nothing for any integer but 0, 1 and 2.
std::optional<CalendarType> calendarTypeFromRawValue(std::int64_t raw);

}  // namespace quorvo::sdk

template <>
struct platform::RawRepresentable<quorvo::sdk::CalendarType> {
    static constexpr std::array<std::pair<quorvo::sdk::CalendarType, std::int64_t>, 3> cases{{
        {quorvo::sdk::CalendarType::weekly, 0},
        {quorvo::sdk::CalendarType::monthly, 1},
        {quorvo::sdk::CalendarType::yearly, 2},
    }};
};
