#include "platform/foundation/DateFormatter.hpp"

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

    void invalidate() const { format.reset(); }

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
    auto u = icu::toUTF16(text);
    std::lock_guard lock(state_->mutex);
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
