/*
 * Writes and reads ISO 8601 date-times by integer calendar arithmetic on days since 1970. Writing
 * shifts the instant by the zone's offset, splits it into days and time of day, and turns the days
 * into a civil date. Reading walks a cursor over the text, checks the ranges, and subtracts the
 * offset to get back to UTC. Both directions depend on the fractional seconds option, which when
 * reading must match the text exactly.
 */
#include "platform/foundation/ISO8601DateFormatter.hpp"

#include <cmath>
#include <cstdint>

#include <fmt/format.h>

namespace platform {

namespace {
// Days from 1970-01-01 to a proleptic Gregorian date, and back.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so the leap day comes last and January and February belong to
    // the previous year. 1970-01-01 thus has y 1969, era 4, yoe 369, doy 306 and doe 135080; 4 *
    // 146097 + 135080 - 719468 is 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    // Integer division rounds toward zero; the shift makes it round down, so doe stays within 0 to
    // 146096 for early dates too.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    // mp counts months from March as 0, so 10 and 11 are January and February, and the line after
    // next moves those into the following civil year.
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

bool isLeap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// m must be 1 to 12, as it indexes the table; date() checks the month before calling.
unsigned daysInMonth(std::int64_t y, unsigned m) {
    static constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

bool hasOption(ISO8601DateFormatter::Options set, ISO8601DateFormatter::Options o) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(o)) != 0;
}

// The offset is asked for a given date because it can change with daylight saving time.
int offsetOf(const TimeZone& zone, Date date) {
    const auto& id = zone.identifier();
    if (id == "GMT" || id == "UTC") return 0;
    return zone.secondsFromGMT(date);
}

// A reading position in the text that moves on only when a match succeeds, so a failed attempt can
// be followed by another at the same place.
struct Cursor {
    std::string_view s;
    std::size_t i = 0;
    // Reads exactly n digits, without signs or spaces. After a failure out may hold a partial
    // number and must not be used.
    bool digits(int n, int& out) {
        if (i + static_cast<std::size_t>(n) > s.size()) return false;
        out = 0;
        for (int k = 0; k < n; ++k) {
            char c = s[i + k];
            if (c < '0' || c > '9') return false;
            out = out * 10 + (c - '0');
        }
        i += static_cast<std::size_t>(n);
        return true;
    }
    bool literal(char c) {
        if (i < s.size() && s[i] == c) {
            ++i;
            return true;
        }
        return false;
    }
    bool atEnd() const { return i == s.size(); }
};
}  // namespace

std::string ISO8601DateFormatter::string(Date date, const TimeZone& zone, Options options) {
    bool fraction = hasOption(options, Options::withFractionalSeconds);
    int offset = offsetOf(zone, date);
    double seconds = date.timeIntervalSince1970() + offset;
    // Rounding happens before the split, so a carry reaches all fields: 59.9996 s becomes 60000 ms
    // and prints as 00:01:00.000. Without fractions the time is rounded down.
    std::int64_t totalMillis = fraction ? std::llround(seconds * 1000.0)
                                        : static_cast<std::int64_t>(std::floor(seconds)) * 1000;
    // Rounds down for negative values so that the remainder is never negative: -500 ms gives
    // second -1 and 500 ms. The day split does the same, so second -1 is day -1 at 86399, or
    // 1969-12-31T23:59:59.
    std::int64_t totalSeconds = totalMillis >= 0 ? totalMillis / 1000 : -((-totalMillis + 999) / 1000);
    int millis = static_cast<int>(totalMillis - totalSeconds * 1000);
    std::int64_t days = totalSeconds >= 0 ? totalSeconds / 86400 : -((-totalSeconds + 86399) / 86400);
    std::int64_t secOfDay = totalSeconds - days * 86400;
    std::int64_t y;
    unsigned m, d;
    civilFromDays(days, y, m, d);
    std::string out = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", y, m, d, secOfDay / 3600, secOfDay / 60 % 60,
                                  secOfDay % 60);
    if (fraction) out += fmt::format(".{:03}", millis);
    if (offset == 0) {
        out += 'Z';
    } else {
        // The sign is printed separately, so the split uses the absolute value: -12600 s is 210
        // minutes and prints as "-03:30".
        int minutes = std::abs(offset) / 60;
        out += fmt::format("{}{:02}:{:02}", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    }
    return out;
}

std::string ISO8601DateFormatter::string(Date date) const { return string(date, timeZone, formatOptions); }

std::optional<Date> ISO8601DateFormatter::date(std::string_view text) const {
    Cursor c{text};
    int year, month, day, hour, minute, second;
    if (!c.digits(4, year) || !c.literal('-') || !c.digits(2, month) || !c.literal('-') || !c.digits(2, day) ||
        !c.literal('T') || !c.digits(2, hour) || !c.literal(':') || !c.digits(2, minute) || !c.literal(':') ||
        !c.digits(2, second)) {
        return std::nullopt;
    }
    // The month is tested before daysInMonth uses it. Second 60 is accepted as a leap second and
    // runs over into the next minute.
    if (month < 1 || month > 12 || day < 1 || static_cast<unsigned>(day) > daysInMonth(year, month) || hour > 23 ||
        minute > 59 || second > 60) {
        return std::nullopt;
    }
    double fraction = 0;
    bool wantsFraction = hasOption(formatOptions, Options::withFractionalSeconds);
    if (c.literal('.')) {
        if (!wantsFraction) return std::nullopt;
        double scale = 0.1;
        std::size_t start = c.i;
        // Takes any number of digits, each worth a tenth of the one before: ".25" adds 0.2 and
        // 0.05.
        while (c.i < text.size() && text[c.i] >= '0' && text[c.i] <= '9') {
            fraction += (text[c.i] - '0') * scale;
            scale /= 10;
            ++c.i;
        }
        // A point without digits after it is rejected.
        if (c.i == start) return std::nullopt;
    } else if (wantsFraction) {
        return std::nullopt;
    }
    int offset = 0;
    if (!c.literal('Z')) {
        int sign;
        if (c.literal('+')) {
            sign = 1;
        } else if (c.literal('-')) {
            sign = -1;
        } else {
            return std::nullopt;
        }
        int oh, om;
        if (!c.digits(2, oh)) return std::nullopt;
        // The result is ignored on purpose, making the colon optional: "+05:30" and "+0530" read
        // alike.
        c.literal(':');
        if (!c.digits(2, om) || oh > 18 || om > 59) return std::nullopt;
        offset = sign * (oh * 3600 + om * 60);
    }
    // Text left over after the zone makes the whole input invalid.
    if (!c.atEnd()) return std::nullopt;
    std::int64_t days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    // Local time minus offset is UTC: 1970-01-01T01:30:00+01:00 gives 5400 - 3600 = 1800 seconds.
    double seconds = static_cast<double>(days * 86400 + hour * 3600 + minute * 60 + second - offset) + fraction;
    return Date::withTimeIntervalSince1970(seconds);
}

}  // namespace platform
