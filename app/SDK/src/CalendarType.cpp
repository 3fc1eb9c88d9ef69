/*
 * Converts a raw integer to a CalendarType through the platform's lookup, as an optional.
 */
#include "QuorvoSDK/CalendarType.hpp"

namespace quorvo::sdk {

std::optional<CalendarType> calendarTypeFromRawValue(std::int64_t raw) {
    return platform::fromRawValue<CalendarType>(raw);
}

}  // namespace quorvo::sdk
