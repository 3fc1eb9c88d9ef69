#pragma once
// Time zones (the platform's TimeZone) over ICU's zone data.
// `TimeZone::current()` comes from the device profile, never from the host.
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Date.hpp"

namespace platform {

class TimeZone {
public:
    /// `TimeZone(identifier:)`: an Olson name ("Europe/Berlin"), "UTC", "GMT",
    /// or a GMT offset ("GMT+2"); nothing for an unknown identifier.
    static std::optional<TimeZone> make(std::string_view identifier);
    /// `TimeZone(secondsFromGMT:)`: identifier "GMT+0200"; nothing beyond ±18 h.
    static std::optional<TimeZone> withSecondsFromGMT(int seconds);
    /// The device's time zone.
    static TimeZone current();
    /// "UTC" and "GMT".
    static TimeZone utc();
    static TimeZone gmt();

    const std::string& identifier() const noexcept { return identifier_; }
    /// "GMT" for UTC, "PST"/"PDT" for US zones, "GMT+1" elsewhere (English names).
    std::optional<std::string> abbreviation(Date date) const;
    std::optional<std::string> abbreviation() const { return abbreviation(Date::now()); }
    int secondsFromGMT(Date date) const;
    int secondsFromGMT() const { return secondsFromGMT(Date::now()); }
    bool isDaylightSavingTime(Date date) const;
    bool isDaylightSavingTime() const { return isDaylightSavingTime(Date::now()); }

    /// The zone identifier ICU understands for this zone.
    const std::string& icuIdentifier() const noexcept { return icuIdentifier_; }

    friend bool operator==(const TimeZone& a, const TimeZone& b) { return a.identifier_ == b.identifier_; }

private:
    TimeZone(std::string identifier, std::string icuIdentifier)
        : identifier_(std::move(identifier)), icuIdentifier_(std::move(icuIdentifier)) {}
    std::string identifier_;
    std::string icuIdentifier_;
};

}  // namespace platform
