#pragma once
// Durations as text (the platform's DateComponentsFormatter) for the units
// day, hour, minute and second. Positional style: "1:01:05"; the first unit
// shown is not padded, later ones have two digits; with the pad behaviour
// every allowed unit is shown ("0:01:05"), by default leading zero units are
// dropped down to the last two ("1:05"). The largest allowed unit takes
// whatever does not fit below it ("61:05" for minutes and seconds); the
// smallest one is truncated. Abbreviated style: "1h 5s" (English).
#include <optional>
#include <set>
#include <string>

#include "platform/foundation/DateComponents.hpp"

namespace platform {

class DateComponentsFormatter {
public:
    enum class UnitsStyle { positional, abbreviated };
    enum class ZeroFormattingBehavior { defaultBehavior, dropLeading, dropAll, pad };

    std::set<CalendarComponent> allowedUnits{CalendarComponent::hour, CalendarComponent::minute,
                                             CalendarComponent::second};
    UnitsStyle unitsStyle = UnitsStyle::positional;
    ZeroFormattingBehavior zeroFormattingBehavior = ZeroFormattingBehavior::defaultBehavior;

    /// `string(from: TimeInterval)`; nothing for a non-finite interval or no
    /// usable unit.
    std::optional<std::string> string(double seconds) const;
};

}  // namespace platform
