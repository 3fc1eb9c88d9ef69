#include "platform/foundation/DateFormatter.hpp"

#include <mutex>

#include <unicode/ucal.h>
#include <unicode/udat.h>
#include <unicode/udatpg.h>

#include "ICUSupport.hpp"

namespace platform {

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
    mutable UDateFormat* format = nullptr;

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
    ~State() { invalidate(); }

    void invalidate() const {
        if (format) udat_close(format);
        format = nullptr;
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

    /// The ICU formatter for the current settings; call with the mutex held.
    UDateFormat* get() const {
        if (format) return format;
        auto zoneId = icu::toUTF16(zone.icuIdentifier());
        std::string loc = locale.icuIdentifier();
        UErrorCode status = U_ZERO_ERROR;
        if (usesStyles) {
            format = udat_open(icuStyle(timeStyle), icuStyle(dateStyle), loc.c_str(), icu::uchars(zoneId),
                               icu::ulen(zoneId), nullptr, 0, &status);
        } else {
            auto p = icu::toUTF16(pattern);
            format = udat_open(UDAT_PATTERN, UDAT_PATTERN, loc.c_str(), icu::uchars(zoneId), icu::ulen(zoneId),
                               icu::uchars(p), icu::ulen(p), &status);
        }
        if (U_FAILURE(status)) {
            format = nullptr;
            return nullptr;
        }
        udat_setLenient(format, lenient);
        if (const UCalendar* base = udat_getCalendar(format)) {
            UErrorCode s2 = U_ZERO_ERROR;
            UCalendar* cal = ucal_clone(base, &s2);
            if (U_SUCCESS(s2)) {
                ucal_setAttribute(cal, UCAL_FIRST_DAY_OF_WEEK, calendar.firstWeekday());
                ucal_setAttribute(cal, UCAL_MINIMAL_DAYS_IN_FIRST_WEEK, calendar.minimumDaysInFirstWeek());
                ucal_setAttribute(cal, UCAL_LENIENT, lenient);
                udat_setCalendar(format, cal);
                ucal_close(cal);
            }
        }
        return format;
    }

    std::vector<std::string> symbols(UDateFormatSymbolType type, int first) const {
        std::lock_guard lock(mutex);
        std::vector<std::string> out;
        UDateFormat* f = get();
        if (!f) return out;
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
    UDateFormat* f = state_->get();
    if (!f) return {};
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
    UDateFormat* f = state_->get();
    if (!f) return {};
    return icu::fillString([&](UChar* buf, int32_t cap, UErrorCode* st) {
        return udat_format(f, icu::udate(date.timeIntervalSince1970()), buf, cap, nullptr, st);
    });
}

std::optional<Date> DateFormatter::date(std::string_view text) const {
    auto u = icu::toUTF16(text);
    std::lock_guard lock(state_->mutex);
    UDateFormat* f = state_->get();
    if (!f || u.empty()) return std::nullopt;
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
