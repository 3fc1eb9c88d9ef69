/*
 * Builds time zones from identifiers, fixed offsets or the device profile, and answers questions
 * about them through ICU. Named zones are checked against ICU before a TimeZone is made, with
 * successful checks remembered in a set shared by all threads. The offset and daylight queries
 * each open a calendar of their own for the zone, set it to the date and read its fields.
 */
#include "platform/foundation/TimeZone.hpp"

#include <cstdlib>
#include <mutex>
#include <unordered_set>

#include <fmt/format.h>
#include <unicode/ucal.h>
#include <unicode/udat.h>

#include "ICUSupport.hpp"
#include "platform/core/DeviceProfile.hpp"

namespace platform {

namespace {
// Owns an ICU calendar for one query and closes it at scope end. cal is null when ICU could not
// open it, so callers test it before use.
struct CalendarHandle {
    UCalendar* cal = nullptr;
    explicit CalendarHandle(const std::string& zone) {
        auto z = icu::toUTF16(zone);
        UErrorCode status = U_ZERO_ERROR;
        cal = ucal_open(icu::uchars(z), icu::ulen(z), "en_US_POSIX", UCAL_GREGORIAN, &status);
        if (U_FAILURE(status)) cal = nullptr;
    }
    ~CalendarHandle() {
        if (cal) ucal_close(cal);
    }
};

bool lookUpZone(const std::string& zone) {
    auto z = icu::toUTF16(zone);
    UChar canonical[128];
    UBool isSystem = false;
    UErrorCode status = U_ZERO_ERROR;
    int32_t len = ucal_getCanonicalTimeZoneID(icu::uchars(z), icu::ulen(z), canonical, 128, &isSystem, &status);
    if (U_FAILURE(status) || len <= 0) return false;
    // ICU's name for a zone it cannot identify, hence treated as not found.
    return icu::toUTF8(canonical, len) != "Etc/Unknown";
}

// Zones found before (a bounded set: the zones ICU knows), so that the
// current zone is not looked up again for every date and request.
bool knownZone(const std::string& zone) {
    // Never destroyed: threads still formatting dates at exit may ask.
    static auto* mutex = new std::mutex;
    static auto* known = new std::unordered_set<std::string>;
    {
        std::lock_guard lock(*mutex);
        if (known->count(zone)) return true;
    }
    // The lookup runs without the lock, so other threads are not held up. Two threads may look up
    // the same zone at once; the second insert then changes nothing. Failures are not remembered.
    if (!lookUpZone(zone)) return false;
    std::lock_guard lock(*mutex);
    known->insert(zone);
    return true;
}

// For 19800 seconds this gives "GMT+0530", or "GMT+05:30" with the colon. Seconds beyond whole
// minutes are dropped.
std::string offsetIdentifier(int seconds, bool colon) {
    int minutes = std::abs(seconds) / 60;
    return fmt::format("GMT{}{:02}{}{:02}", seconds < 0 ? '-' : '+', minutes / 60, colon ? ":" : "", minutes % 60);
}
}  // namespace

std::optional<TimeZone> TimeZone::make(std::string_view identifier) {
    std::string id(identifier);
    if (id.empty() || !knownZone(id)) return std::nullopt;
    return TimeZone(id, id);
}

std::optional<TimeZone> TimeZone::withSecondsFromGMT(int seconds) {
    // Offsets beyond 18 hours either way are refused. Zero maps to the plain GMT zone rather than
    // to an identifier with a zero offset.
    if (std::abs(seconds) > 18 * 3600) return std::nullopt;
    if (seconds == 0) return gmt();
    return TimeZone(offsetIdentifier(seconds, false), offsetIdentifier(seconds, true));
}

TimeZone TimeZone::current() {
    // A profile zone that is empty or unknown to ICU falls back to GMT.
    if (auto z = make(readDeviceProfile([](const DeviceProfile& p) { return p.timeZoneIdentifier; }))) return *z;
    return gmt();
}

TimeZone TimeZone::utc() { return TimeZone("UTC", "UTC"); }
TimeZone TimeZone::gmt() { return TimeZone("GMT", "GMT"); }

int TimeZone::secondsFromGMT(Date date) const {
    CalendarHandle h(icuIdentifier_);
    if (!h.cal) return 0;
    // One status serves all three calls: ICU functions do nothing once it holds a failure, so a
    // single check at the end is enough.
    UErrorCode status = U_ZERO_ERROR;
    ucal_setMillis(h.cal, icu::udate(date.timeIntervalSince1970()), &status);
    int32_t zone = ucal_get(h.cal, UCAL_ZONE_OFFSET, &status);
    int32_t dst = ucal_get(h.cal, UCAL_DST_OFFSET, &status);
    if (U_FAILURE(status)) return 0;
    // ICU reports milliseconds, with daylight time separate from the base offset: -18000000 plus
    // 3600000 gives -14400 seconds.
    return (zone + dst) / 1000;
}

bool TimeZone::isDaylightSavingTime(Date date) const {
    CalendarHandle h(icuIdentifier_);
    if (!h.cal) return false;
    UErrorCode status = U_ZERO_ERROR;
    ucal_setMillis(h.cal, icu::udate(date.timeIntervalSince1970()), &status);
    int32_t dst = ucal_get(h.cal, UCAL_DST_OFFSET, &status);
    return U_SUCCESS(status) && dst != 0;
}

std::optional<std::string> TimeZone::abbreviation(Date date) const {
    auto zone = icu::toUTF16(icuIdentifier_);
    // The pattern "z" makes the formatter print just the short zone name, which depends on whether
    // the date falls in daylight time.
    std::u16string pattern = u"z";
    UErrorCode status = U_ZERO_ERROR;
    UDateFormat* f = udat_open(UDAT_PATTERN, UDAT_PATTERN, "en_US", icu::uchars(zone), icu::ulen(zone),
                               icu::uchars(pattern), icu::ulen(pattern), &status);
    if (U_FAILURE(status)) return std::nullopt;
    std::string out = icu::fillString([&](UChar* buf, int32_t cap, UErrorCode* st) {
        return udat_format(f, icu::udate(date.timeIntervalSince1970()), buf, cap, nullptr, st);
    });
    // The formatter is closed only after fillString has returned, because the callback uses it.
    udat_close(f);
    if (out.empty()) return std::nullopt;
    if (out == "UTC") return "GMT";
    return out;
}

}  // namespace platform
