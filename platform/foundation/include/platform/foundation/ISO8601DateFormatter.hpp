#pragma once
// Internet date-time text (the platform's ISO8601DateFormatter with its
// default options): "2021-03-04T05:06:07Z" in GMT. With fractional seconds
// the text carries milliseconds ("2021-03-04T05:06:07.120Z"); without them a
// text with a fraction does not parse, and with them a text without one does
// not parse, as on the platform. Offsets "Z", "+02:00" and "+0200" parse.
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Date.hpp"
#include "platform/foundation/TimeZone.hpp"

namespace platform {

class ISO8601DateFormatter {
public:
    enum class Options : unsigned {
        withInternetDateTime = 1U << 0,
        withFractionalSeconds = 1U << 1,
    };

    ISO8601DateFormatter() = default;

    Options formatOptions = Options::withInternetDateTime;
    /// Written dates use this zone's offset ("Z" for GMT).
    TimeZone timeZone = TimeZone::gmt();

    std::string string(Date date) const;
    std::optional<Date> date(std::string_view text) const;

    static std::string string(Date date, const TimeZone& zone, Options options);
};

constexpr ISO8601DateFormatter::Options operator|(ISO8601DateFormatter::Options a,
                                                  ISO8601DateFormatter::Options b) noexcept {
    return static_cast<ISO8601DateFormatter::Options>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

}  // namespace platform
