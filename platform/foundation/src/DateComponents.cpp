/*
 * Reads and writes a date component chosen at run time. Both accessors go through one switch that
 * returns a reference to the matching member, so reading and writing cannot map a component
 * differently.
 */
#include "platform/foundation/DateComponents.hpp"

namespace platform {

namespace {
// A template so that the same switch serves a const object in value and a mutable one in setValue.
// The deduced auto& requires the members returned here to share one type.
template <class C>
auto& field(C& c, CalendarComponent component) {
    switch (component) {
        case CalendarComponent::era: return c.era;
        case CalendarComponent::year: return c.year;
        case CalendarComponent::month: return c.month;
        case CalendarComponent::day: return c.day;
        case CalendarComponent::hour: return c.hour;
        case CalendarComponent::minute: return c.minute;
        case CalendarComponent::second: return c.second;
        case CalendarComponent::nanosecond: return c.nanosecond;
        case CalendarComponent::weekday: return c.weekday;
        case CalendarComponent::weekdayOrdinal: return c.weekdayOrdinal;
        case CalendarComponent::quarter: return c.quarter;
        case CalendarComponent::weekOfMonth: return c.weekOfMonth;
        case CalendarComponent::weekOfYear: return c.weekOfYear;
        case CalendarComponent::yearForWeekOfYear: return c.yearForWeekOfYear;
        case CalendarComponent::dayOfYear: return c.dayOfYear;
    }
    // Reached only for a value that matches none of the cases.
    return c.era;
}
}  // namespace

std::optional<int> DateComponents::value(CalendarComponent component) const { return field(*this, component); }

void DateComponents::setValue(std::optional<int> value, CalendarComponent component) {
    // Passing nullopt clears the component.
    field(*this, component) = value;
}

}  // namespace platform
