#include "platform/foundation/DateFormatter.hpp"

#include <algorithm>
#include <iterator>
#include <map>
#include <mutex>

#include <unicode/ucal.h>
#include <unicode/udat.h>
#include <unicode/udatpg.h>

#include "ICUSupport.hpp"

namespace platform {

namespace {

/// One opened ICU formatter, shared by every DateFormatter whose settings
/// open the same one; its mutex guards each use of it.
struct SharedFormat {
    std::mutex mutex;
    UDateFormat* format = nullptr;
    explicit SharedFormat(UDateFormat* f) : format(f) {}
    SharedFormat(const SharedFormat&) = delete;
    SharedFormat& operator=(const SharedFormat&) = delete;
    ~SharedFormat() { udat_close(format); }
};

/// Opened formatters by everything that went into opening them. Opening one
/// loads the locale's patterns and symbols, which costs far more than a use;
/// table cells each keep a formatter of the same few settings.
class FormatCache {
public:
    static FormatCache& shared() {
        static FormatCache* cache = new FormatCache;  // outlives formatters in statics
        return *cache;
    }

    template <typename Open>
    std::shared_ptr<SharedFormat> get(const std::string& key, Open&& open) {
        std::lock_guard lock(mutex_);
        if (auto it = entries_.find(key); it != entries_.end()) return it->second;
        UDateFormat* f = open();
        if (!f) return nullptr;
        if (entries_.size() >= maxEntries) entries_.clear();  // formatters in use keep theirs
        auto entry = std::make_shared<SharedFormat>(f);
        entries_.emplace(key, entry);
        return entry;
    }

private:
    static constexpr std::size_t maxEntries = 64;
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<SharedFormat>> entries_;
};

// The fixed, machine-readable patterns most texts come in are read here
// without ICU: its parse of a numeric field builds, at its first use in the
// process, the number parser's character sets (some six million
// instructions), while these texts need none of it. The reading gives ICU's
// own answer or leaves the text to ICU:
//   - a date only for the canonical form of the pattern, each field in its
//     range (Gregorian years 1600 to 9999, where ICU's calendar is
//     Gregorian too), exactly as ICU reads it;
//   - no date for a text ICU cannot read whole: shorter than the pattern's
//     numeric fields (each takes a digit at least), or holding a character
//     none of its fields, literals or zone forms takes (a UUID, "1.0");
//   - anything else (other spellings ICU accepts, such as "+01" or " Z",
//     texts out of range, other characters) goes to ICU.
// Only formatters that are not lenient and read the pattern with an
// English locale (ASCII digits, English month and day names) take it.
enum class Shortcut { none, isoSeconds, isoMilliseconds, httpDate };

struct Reading {
    enum class Kind { unknown, noDate, date } kind = Kind::unknown;
    double milliseconds = 0;  // since 1970, as ICU's UDate
    static Reading unknown() { return {}; }
    static Reading noDate() { return {Kind::noDate, 0}; }
    static Reading at(double milliseconds) { return {Kind::date, milliseconds}; }
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The number of `count` digits at `at`, or -1.
int digits(std::string_view text, std::size_t at, std::size_t count) {
    if (at + count > text.size()) return -1;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (!isDigit(text[i])) return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// Days from 1970-01-01 to the Gregorian date (Howard Hinnant's algorithm).
long long daysFromCivil(int year, int month, int day) {
    year -= month <= 2;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yearOfEra = year - era * 400;
    const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

bool isLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Seconds since 1970 of a date and time whose fields are in range, or none.
std::optional<double> civilSeconds(int year, int month, int day, int hour, int minute, int second) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1600 || year > 9999 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 59) {
        return std::nullopt;
    }
    if (day > kDays[month - 1] + (month == 2 && isLeap(year) ? 1 : 0)) return std::nullopt;
    return static_cast<double>(daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second);
}

// "yyyy-MM-dd'T'HH:mm:ss[.SSS]Z": canonical as "2024-01-02T03:04:05[.678]"
// and then "Z", "+hh:mm" or "+hhmm" (or "-").
Reading readISO(std::string_view text, bool milliseconds) {
    // No date when ICU can take neither the length nor every character: its
    // numeric fields take ASCII digits here (with signs, separators or an
    // exponent, to be safe), the literals "-", "T", ":" and ".", the zone
    // "Z", "UTC", "UT", "GMT", digits, signs and ":", in either case, and
    // spaces anywhere. A character beyond ASCII is ICU's to judge.
    const std::size_t numericFields = milliseconds ? 7 : 6;
    if (text.size() < numericFields) return Reading::noDate();
    bool beyondASCII = false;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            beyondASCII = true;
            continue;
        }
        if (isDigit(c) || std::string_view("-+:.,Ee \t\n\r\v\f").find(c) != std::string_view::npos) continue;
        const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        if (std::string_view("TZGMUC").find(upper) != std::string_view::npos) continue;
        return Reading::noDate();
    }
    if (beyondASCII) return Reading::unknown();
    const int year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
    const int hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
    if (text.size() < 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':') {
        return Reading::unknown();
    }
    std::size_t at = 19;
    int millis = 0;
    if (milliseconds) {
        if (text[at] != '.' || (millis = digits(text, at + 1, 3)) < 0) return Reading::unknown();
        at += 4;
    }
    const auto local = civilSeconds(year, month, day, hour, minute, second);
    if (!local) return Reading::unknown();
    const std::string_view zone = text.substr(at);
    int offset = 0;
    if (zone != "Z") {
        const bool colon = zone.size() == 6 && zone[3] == ':';
        if ((zone.size() != 5 && !colon) || (zone[0] != '+' && zone[0] != '-')) return Reading::unknown();
        const int hours = digits(zone, 1, 2), minutes = digits(zone, colon ? 4 : 3, 2);
        if (hours < 0 || hours > 18 || minutes < 0 || minutes > 59) return Reading::unknown();
        offset = (zone[0] == '-' ? -1 : 1) * (hours * 3600 + minutes * 60);
    }
    return Reading::at((*local - offset) * 1000 + millis);
}

// "EEE',' dd MMM yyyy HH':'mm':'ss 'GMT'" in a zone of no offset: canonical
// as "Mon, 28 Dec 2026 20:00:59 GMT" (the day's name does not change the
// date ICU reads).
Reading readHTTPDate(std::string_view text) {
    static constexpr std::string_view kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (text.size() != 29 || text.substr(3, 2) != ", " || text[7] != ' ' || text[11] != ' ' || text[16] != ' ' ||
        text[19] != ':' || text[22] != ':' || text.substr(25) != " GMT") {
        return Reading::unknown();
    }
    if (std::find(std::begin(kDays), std::end(kDays), text.substr(0, 3)) == std::end(kDays)) return Reading::unknown();
    const auto month = std::find(std::begin(kMonths), std::end(kMonths), text.substr(8, 3));
    if (month == std::end(kMonths)) return Reading::unknown();
    const auto local = civilSeconds(digits(text, 12, 4), static_cast<int>(month - std::begin(kMonths)) + 1,
                                    digits(text, 5, 2), digits(text, 17, 2), digits(text, 20, 2), digits(text, 23, 2));
    return local ? Reading::at(*local * 1000) : Reading::unknown();
}

Reading readWithoutICU(Shortcut shortcut, std::string_view text) {
    switch (shortcut) {
        case Shortcut::none: return Reading::unknown();
        case Shortcut::isoSeconds: return readISO(text, false);
        case Shortcut::isoMilliseconds: return readISO(text, true);
        case Shortcut::httpDate: return readHTTPDate(text);
    }
    return Reading::unknown();
}

}  // namespace

struct DateFormatter::State {
    std::string pattern;
    Locale locale = Locale::current();
    TimeZone zone = TimeZone::current();
    Calendar calendar = Calendar::current();
    Style dateStyle = Style::none;
    Style timeStyle = Style::none;
    bool usesStyles = false;
    bool lenient = false;

    mutable std::mutex mutex;
    mutable std::shared_ptr<SharedFormat> format;
    /// Which texts are read without ICU (worked out again after a change).
    mutable std::optional<Shortcut> shortcut;

    State() = default;
    State(const State& o)
        : pattern(o.pattern),
          locale(o.locale),
          zone(o.zone),
          calendar(o.calendar),
          dateStyle(o.dateStyle),
          timeStyle(o.timeStyle),
          usesStyles(o.usesStyles),
          lenient(o.lenient) {}

    void invalidate() const {
        format.reset();
        shortcut.reset();
    }

    /// The shortcut of the current settings; call with the mutex held.
    Shortcut shortcutForSettings() const {
        if (shortcut) return *shortcut;
        shortcut = Shortcut::none;
        if (usesStyles || lenient) return *shortcut;
        const bool iso = pattern == "yyyy-MM-dd'T'HH:mm:ssZ", isoMillis = pattern == "yyyy-MM-dd'T'HH:mm:ss.SSSZ";
        const bool http = pattern == "EEE',' dd MMM yyyy HH':'mm':'ss 'GMT'";
        if (!iso && !isoMillis && !http) return *shortcut;
        const std::string loc = locale.icuIdentifier();
        if (loc != "en_US_POSIX" && loc != "en_US") return *shortcut;
        if (http) {
            // No zone in the text: the formatter's own must have no offset.
            const auto& z = zone.icuIdentifier();
            if (z == "GMT" || z == "UTC" || z == "Etc/GMT" || z == "Etc/UTC") shortcut = Shortcut::httpDate;
            return *shortcut;
        }
        shortcut = iso ? Shortcut::isoSeconds : Shortcut::isoMilliseconds;
        return *shortcut;
    }

    static UDateFormatStyle icuStyle(Style s) {
        switch (s) {
            case Style::none: return UDAT_NONE;
            case Style::short_: return UDAT_SHORT;
            case Style::medium: return UDAT_MEDIUM;
            case Style::long_: return UDAT_LONG;
            case Style::full: return UDAT_FULL;
        }
        return UDAT_NONE;
    }

    /// The shared ICU formatter for the current settings; call with the
    /// mutex held, and use the formatter under its own mutex.
    SharedFormat* get() const {
        if (format) return format.get();
        const std::string loc = locale.icuIdentifier();
        const std::string& zoneName = zone.icuIdentifier();
        std::string key;
        key.reserve(loc.size() + zoneName.size() + pattern.size() + 24);
        key += usesStyles ? 'S' : 'P';
        key += static_cast<char>('0' + static_cast<int>(dateStyle));
        key += static_cast<char>('0' + static_cast<int>(timeStyle));
        key += lenient ? 'L' : 'S';
        key += std::to_string(calendar.firstWeekday());
        key += ',';
        key += std::to_string(calendar.minimumDaysInFirstWeek());
        key += '\0';
        key += loc;
        key += '\0';
        key += zoneName;
        key += '\0';
        if (!usesStyles) key += pattern;
        format = FormatCache::shared().get(key, [&] { return open(loc, zoneName); });
        return format.get();
    }

    UDateFormat* open(const std::string& loc, const std::string& zoneName) const {
        auto zoneId = icu::toUTF16(zoneName);
        UErrorCode status = U_ZERO_ERROR;
        UDateFormat* f = nullptr;
        if (usesStyles) {
            f = udat_open(icuStyle(timeStyle), icuStyle(dateStyle), loc.c_str(), icu::uchars(zoneId),
                          icu::ulen(zoneId), nullptr, 0, &status);
        } else {
            auto p = icu::toUTF16(pattern);
            f = udat_open(UDAT_PATTERN, UDAT_PATTERN, loc.c_str(), icu::uchars(zoneId), icu::ulen(zoneId),
                          icu::uchars(p), icu::ulen(p), &status);
        }
        if (U_FAILURE(status)) {
            if (f) udat_close(f);
            return nullptr;
        }
        udat_setLenient(f, lenient);
        // The week rules are set on the formatter's own calendar: handing it
        // a changed copy (udat_setCalendar) loads the locale's date symbols
        // all over again, for a calendar of the same kind.
        if (auto* cal = const_cast<UCalendar*>(udat_getCalendar(f))) {
            ucal_setAttribute(cal, UCAL_FIRST_DAY_OF_WEEK, calendar.firstWeekday());
            ucal_setAttribute(cal, UCAL_MINIMAL_DAYS_IN_FIRST_WEEK, calendar.minimumDaysInFirstWeek());
            ucal_setAttribute(cal, UCAL_LENIENT, lenient);
        }
        return f;
    }

    std::vector<std::string> symbols(UDateFormatSymbolType type, int first) const {
        std::lock_guard lock(mutex);
        std::vector<std::string> out;
        SharedFormat* shared = get();
        if (!shared) return out;
        std::lock_guard use(shared->mutex);
        UDateFormat* f = shared->format;
        int count = udat_countSymbols(f, type);
        for (int i = first; i < count; ++i) {
            out.push_back(icu::fillString(
                [&](UChar* buf, int32_t cap, UErrorCode* st) { return udat_getSymbols(f, type, i, buf, cap, st); }));
        }
        return out;
    }
};

DateFormatter::DateFormatter() : state_(std::make_unique<State>()) {}
DateFormatter::DateFormatter(const DateFormatter& other) : state_(std::make_unique<State>(*other.state_)) {}
DateFormatter& DateFormatter::operator=(const DateFormatter& other) {
    if (this != &other) state_ = std::make_unique<State>(*other.state_);
    return *this;
}
DateFormatter::~DateFormatter() = default;

DateFormatter DateFormatter::posix(std::string pattern, TimeZone zone) {
    DateFormatter f;
    f.setLocale(Locale("en_US_POSIX"));
    f.setTimeZone(std::move(zone));
    f.setDateFormat(std::move(pattern));
    return f;
}

std::string DateFormatter::dateFormat() const {
    std::lock_guard lock(state_->mutex);
    if (!state_->usesStyles) return state_->pattern;
    SharedFormat* shared = state_->get();
    if (!shared) return {};
    std::lock_guard use(shared->mutex);
    UDateFormat* f = shared->format;
    return icu::fillString([&](UChar* buf, int32_t cap, UErrorCode* st) { return udat_toPattern(f, false, buf, cap, st); });
}

void DateFormatter::setDateFormat(std::string pattern) {
    std::lock_guard lock(state_->mutex);
    state_->pattern = std::move(pattern);
    state_->usesStyles = false;
    state_->dateStyle = Style::none;
    state_->timeStyle = Style::none;
    state_->invalidate();
}

void DateFormatter::setLocalizedDateFormatFromTemplate(std::string_view skeleton) {
    std::string loc = locale().icuIdentifier();
    UErrorCode status = U_ZERO_ERROR;
    UDateTimePatternGenerator* gen = udatpg_open(loc.c_str(), &status);
    if (U_FAILURE(status)) return;
    auto sk = icu::toUTF16(skeleton);
    std::string best = icu::fillString([&](UChar* buf, int32_t cap, UErrorCode* st) {
        return udatpg_getBestPattern(gen, icu::uchars(sk), icu::ulen(sk), buf, cap, st);
    });
    udatpg_close(gen);
    setDateFormat(best);
}

Locale DateFormatter::locale() const {
    std::lock_guard lock(state_->mutex);
    return state_->locale;
}
void DateFormatter::setLocale(Locale locale) {
    std::lock_guard lock(state_->mutex);
    state_->locale = std::move(locale);
    state_->invalidate();
}
TimeZone DateFormatter::timeZone() const {
    std::lock_guard lock(state_->mutex);
    return state_->zone;
}
void DateFormatter::setTimeZone(TimeZone zone) {
    std::lock_guard lock(state_->mutex);
    state_->zone = std::move(zone);
    state_->invalidate();
}
Calendar DateFormatter::calendar() const {
    std::lock_guard lock(state_->mutex);
    return state_->calendar;
}
void DateFormatter::setCalendar(Calendar calendar) {
    std::lock_guard lock(state_->mutex);
    state_->calendar = std::move(calendar);
    state_->invalidate();
}
DateFormatter::Style DateFormatter::dateStyle() const {
    std::lock_guard lock(state_->mutex);
    return state_->dateStyle;
}
void DateFormatter::setDateStyle(Style style) {
    std::lock_guard lock(state_->mutex);
    state_->dateStyle = style;
    state_->usesStyles = true;
    state_->invalidate();
}
DateFormatter::Style DateFormatter::timeStyle() const {
    std::lock_guard lock(state_->mutex);
    return state_->timeStyle;
}
void DateFormatter::setTimeStyle(Style style) {
    std::lock_guard lock(state_->mutex);
    state_->timeStyle = style;
    state_->usesStyles = true;
    state_->invalidate();
}
bool DateFormatter::isLenient() const {
    std::lock_guard lock(state_->mutex);
    return state_->lenient;
}
void DateFormatter::setLenient(bool lenient) {
    std::lock_guard lock(state_->mutex);
    state_->lenient = lenient;
    state_->invalidate();
}

std::string DateFormatter::string(Date date) const {
    std::lock_guard lock(state_->mutex);
    SharedFormat* shared = state_->get();
    if (!shared) return {};
    std::lock_guard use(shared->mutex);
    UDateFormat* f = shared->format;
    return icu::fillString([&](UChar* buf, int32_t cap, UErrorCode* st) {
        return udat_format(f, icu::udate(date.timeIntervalSince1970()), buf, cap, nullptr, st);
    });
}

std::optional<Date> DateFormatter::date(std::string_view text) const {
    std::lock_guard lock(state_->mutex);
    const Reading reading = readWithoutICU(state_->shortcutForSettings(), text);
    if (reading.kind == Reading::Kind::noDate) return std::nullopt;
    if (reading.kind == Reading::Kind::date) return Date::withTimeIntervalSince1970(reading.milliseconds / 1000.0);
    auto u = icu::toUTF16(text);
    SharedFormat* shared = state_->get();
    if (!shared || u.empty()) return std::nullopt;
    std::lock_guard use(shared->mutex);
    UDateFormat* f = shared->format;
    int32_t pos = 0;
    UErrorCode status = U_ZERO_ERROR;
    UDate ms = udat_parse(f, icu::uchars(u), icu::ulen(u), &pos, &status);
    if (U_FAILURE(status) || pos != icu::ulen(u)) return std::nullopt;
    return Date::withTimeIntervalSince1970(ms / 1000.0);
}

std::vector<std::string> DateFormatter::weekdaySymbols() const { return state_->symbols(UDAT_WEEKDAYS, 1); }
std::vector<std::string> DateFormatter::shortWeekdaySymbols() const { return state_->symbols(UDAT_SHORT_WEEKDAYS, 1); }
std::vector<std::string> DateFormatter::veryShortWeekdaySymbols() const {
    return state_->symbols(UDAT_NARROW_WEEKDAYS, 1);
}
std::vector<std::string> DateFormatter::monthSymbols() const { return state_->symbols(UDAT_MONTHS, 0); }
std::vector<std::string> DateFormatter::shortMonthSymbols() const { return state_->symbols(UDAT_SHORT_MONTHS, 0); }
std::vector<std::string> DateFormatter::veryShortMonthSymbols() const { return state_->symbols(UDAT_NARROW_MONTHS, 0); }
std::string DateFormatter::amSymbol() const {
    auto s = state_->symbols(UDAT_AM_PMS, 0);
    return s.empty() ? "AM" : s[0];
}
std::string DateFormatter::pmSymbol() const {
    auto s = state_->symbols(UDAT_AM_PMS, 0);
    return s.size() < 2 ? "PM" : s[1];
}

std::string DateFormatter::localizedString(Date date, Style dateStyle, Style timeStyle) {
    DateFormatter f;
    f.setDateStyle(dateStyle);
    f.setTimeStyle(timeStyle);
    return f.string(date);
}

}  // namespace platform
