#pragma once
// Calendar units with fixed lengths in seconds (no calendar involved): a
// day is 24 hours, a week 7 days, a month 30 days, a year 365 days.
namespace brasko {

enum class Component { year, month, week, day, hour, minute, second };

constexpr double inSeconds(Component component) noexcept {
    switch (component) {
        case Component::year: return 365 * inSeconds(Component::day);
        case Component::month: return 30 * inSeconds(Component::day);
        case Component::week: return 7 * inSeconds(Component::day);
        case Component::day: return 24 * inSeconds(Component::hour);
        case Component::hour: return 3600;
        case Component::minute: return 60;
        case Component::second: return 1;
    }
    return 0;
}

/// n units of the component, in seconds.
constexpr double toSeconds(double n, Component component) noexcept {
    return n * inSeconds(component);
}

}  // namespace brasko
