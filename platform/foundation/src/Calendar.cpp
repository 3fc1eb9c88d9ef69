/*
 * Answers calendar questions about dates (reading fields, building, shifting and measuring them)
 * by driving an ICU Gregorian calendar that is created on first use and dropped when a setting
 * changes. The ICU object works as a movable cursor: a typical query takes its lock, moves it to
 * the date in question, sets or adds fields, and reads the result back as milliseconds. The lock
 * is not recursive, so methods built on other public methods must call them without holding it.
 * Nanoseconds are finer than the cursor can hold, so they are carried beside it and added at the
 * end. Month and weekday names go through a DateFormatter instead.
 */
#include "platform/foundation/Calendar.hpp"

#include <cmath>
#include <mutex>

#include <unicode/ucal.h>

#include "ICUSupport.hpp"
#include "platform/foundation/DateFormatter.hpp"

namespace platform {

// Owns one UCalendar together with the mutex that guards it. Even a plain read first moves the
// calendar to a new time, so the lock has to cover the whole sequence of positioning, changing and
// reading, not just the single ICU calls.
class Calendar::Engine {
public:
    Engine(const TimeZone& zone, const Locale& locale, int firstWeekday, int minimumDays) {
        auto z = icu::toUTF16(zone.icuIdentifier());
        // The keyword asks ICU for the Gregorian system, so the locale contributes its conventions
        // but not a different calendar such as the Buddhist one.
        std::string loc = locale.icuIdentifier() + "@calendar=gregorian";
        UErrorCode status = U_ZERO_ERROR;
        cal = ucal_open(icu::uchars(z), icu::ulen(z), loc.c_str(), UCAL_GREGORIAN, &status);
        if (U_FAILURE(status)) {
            // ICU functions return at once when the status they receive already holds a failure,
            // so it must be reset before the second attempt. The GMT fallback gives the engine a
            // calendar when the zone or locale is rejected.
            status = U_ZERO_ERROR;
            cal = ucal_open(u"GMT", 3, "en_US_POSIX", UCAL_GREGORIAN, &status);
        }
        // Applied after either open, so the week rules passed in replace the locale's defaults on
        // the fallback calendar too. ICU counts weekdays from Sunday = 1.
        ucal_setAttribute(cal, UCAL_FIRST_DAY_OF_WEEK, firstWeekday);
        ucal_setAttribute(cal, UCAL_MINIMAL_DAYS_IN_FIRST_WEEK, minimumDays);
    }
    ~Engine() {
        if (cal) ucal_close(cal);
    }
    // The destructor closes the handle, so a copied Engine would close it twice.
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    std::mutex mutex;
    UCalendar* cal = nullptr;
};

namespace {
using C = CalendarComponent;

// ICU measures time in milliseconds since 1970, while Date works in seconds.
double millis(Date d) { return d.timeIntervalSince1970() * 1000.0; }
Date fromMillis(double ms) { return Date::withTimeIntervalSince1970(ms / 1000.0); }

// Maps a component to the ICU field that holds it. Quarter and nanosecond have no such field and
// give an empty result, so callers that dereference it must deal with those two first, as
// getComponent and addTo do in their switches.
std::optional<UCalendarDateFields> icuField(C c) {
    switch (c) {
        case C::era: return UCAL_ERA;
        case C::year: return UCAL_YEAR;
        case C::month: return UCAL_MONTH;
        case C::day: return UCAL_DATE;
        case C::hour: return UCAL_HOUR_OF_DAY;
        case C::minute: return UCAL_MINUTE;
        case C::second: return UCAL_SECOND;
        case C::weekday: return UCAL_DAY_OF_WEEK;
        case C::weekdayOrdinal: return UCAL_DAY_OF_WEEK_IN_MONTH;
        case C::weekOfMonth: return UCAL_WEEK_OF_MONTH;
        case C::weekOfYear: return UCAL_WEEK_OF_YEAR;
        case C::yearForWeekOfYear: return UCAL_YEAR_WOY;
        case C::dayOfYear: return UCAL_DAY_OF_YEAR;
        case C::nanosecond:
        case C::quarter: return std::nullopt;
    }
    return std::nullopt;
}

// Reads one field from a calendar already positioned at the date. The date is passed as well
// because nanoseconds are computed from it directly rather than from the calendar.
int getComponent(UCalendar* cal, C c, Date date) {
    UErrorCode status = U_ZERO_ERROR;
    switch (c) {
        // ICU months start at 0. The quarter follows from the same index: August is 7, and 7 / 3 +
        // 1 gives quarter 3.
        case C::month: return ucal_get(cal, UCAL_MONTH, &status) + 1;
        case C::quarter: return ucal_get(cal, UCAL_MONTH, &status) / 3 + 1;
        case C::nanosecond: {
            double seconds = date.timeIntervalSince1970();
            // Using floor keeps the fraction positive before 1970: -0.25 s has floor -1, leaving
            // 0.75, or 750000000 ns. The modulo turns a fraction that rounds up to a full
            // 1000000000 into 0, keeping the result within nine digits.
            double fraction = seconds - std::floor(seconds);
            return static_cast<int>(std::llround(fraction * 1e9)) % 1000000000;
        }
        default: return ucal_get(cal, *icuField(c), &status);
    }
}

void setMillis(UCalendar* cal, Date date) {
    UErrorCode status = U_ZERO_ERROR;
    ucal_setMillis(cal, millis(date), &status);
}

// Asking for the time makes ICU resolve the fields set so far, so this is also where a combination
// it cannot resolve shows up, as an empty result.
std::optional<Date> currentDate(UCalendar* cal) {
    UErrorCode status = U_ZERO_ERROR;
    double ms = ucal_getMillis(cal, &status);
    if (U_FAILURE(status)) return std::nullopt;
    return fromMillis(ms);
}

// Moves the calendar by a number of units, which may be negative, and returns false if ICU reports
// an error. Nanoseconds leave the calendar alone and collect in extraSeconds (1500000 becomes
// 0.0015), which the caller adds to the final date.
bool addTo(UCalendar* cal, C c, int value, double& extraSeconds) {
    UErrorCode status = U_ZERO_ERROR;
    switch (c) {
        case C::nanosecond: extraSeconds += value / 1e9; return true;
        case C::quarter: ucal_add(cal, UCAL_MONTH, value * 3, &status); break;
        // As an amount to add, a weekday or day of year is simply a day, and a weekday ordinal or
        // week of month is a whole week.
        case C::weekday:
        case C::dayOfYear: ucal_add(cal, UCAL_DATE, value, &status); break;
        case C::weekdayOrdinal:
        case C::weekOfMonth: ucal_add(cal, UCAL_WEEK_OF_YEAR, value, &status); break;
        case C::yearForWeekOfYear: ucal_add(cal, UCAL_YEAR_WOY, value, &status); break;
        default: ucal_add(cal, *icuField(c), value, &status); break;
    }
    return U_SUCCESS(status);
}

// Touches the time of day and nothing else: for a day or any larger unit it stops after zeroing
// the hour, and the caller must still move the date to the start of the unit. The fields are only
// marked here; ICU recomputes the time at the next read or add.
void truncateBelow(UCalendar* cal, C unit) {
    // Clears every field smaller than `unit`, keeping the calendar in the same unit.
    UErrorCode status = U_ZERO_ERROR;
    ucal_set(cal, UCAL_MILLISECOND, 0);
    if (unit == C::second) return;
    ucal_set(cal, UCAL_SECOND, 0);
    if (unit == C::minute) return;
    ucal_set(cal, UCAL_MINUTE, 0);
    if (unit == C::hour) return;
    ucal_set(cal, UCAL_HOUR_OF_DAY, 0);
    (void)status;
}

// Runs from large to small because each measured unit moves the calendar forward, leaving the
// remainder for the next. From 15 January to 20 March, month takes 2 and day then finds 5.
// Components absent from this list get no value from the loop.
constexpr C kDifferenceOrder[] = {C::era, C::year, C::yearForWeekOfYear, C::quarter, C::month, C::weekOfYear,
                                  C::weekOfMonth, C::day, C::hour, C::minute, C::second};
}  // namespace

Calendar::Calendar(Identifier identifier)
    : identifier_(identifier), timeZone_(TimeZone::current()), locale_(Locale::current()) {
    // ISO weeks start on Monday, which is 2 in ICU numbering, and week 1 is the first with at
    // least four days in the new year.
    if (identifier == Identifier::iso8601) {
        firstWeekday_ = 2;
        minimumDaysInFirstWeek_ = 4;
    } else {
        std::string loc = locale_.icuIdentifier();
        UErrorCode status = U_ZERO_ERROR;
        // A short-lived calendar opened just to read the locale's week rules. If it cannot be
        // opened, both fields keep the values they were initialised with.
        UCalendar* probe = ucal_open(u"GMT", 3, loc.c_str(), UCAL_GREGORIAN, &status);
        if (U_SUCCESS(status)) {
            firstWeekday_ = ucal_getAttribute(probe, UCAL_FIRST_DAY_OF_WEEK);
            minimumDaysInFirstWeek_ = ucal_getAttribute(probe, UCAL_MINIMAL_DAYS_IN_FIRST_WEEK);
            ucal_close(probe);
        }
    }
}

Calendar Calendar::current() { return Calendar(Identifier::gregorian); }

// The engine has the zone, locale and week rules built in, so each setter drops it and the next
// query builds a new one. Only this object's pointer is reset; another Calendar holding the same
// engine keeps it.
void Calendar::setTimeZone(TimeZone zone) {
    timeZone_ = std::move(zone);
    engine_.reset();
}
void Calendar::setLocale(Locale locale) {
    locale_ = std::move(locale);
    engine_.reset();
}
void Calendar::setFirstWeekday(int weekday) {
    firstWeekday_ = weekday;
    engine_.reset();
}
void Calendar::setMinimumDaysInFirstWeek(int days) {
    minimumDaysInFirstWeek_ = days;
    engine_.reset();
}

// Builds the engine on first use from the current settings. The returned reference stays valid
// only while some Calendar still holds that engine, so don't keep it across a setter call.
Calendar::Engine& Calendar::engine() const {
    if (!engine_) engine_ = std::make_shared<Engine>(timeZone_, locale_, firstWeekday_, minimumDaysInFirstWeek_);
    return *engine_;
}

int Calendar::component(Component c, Date date) const {
    auto& e = engine();
    std::lock_guard lock(e.mutex);
    setMillis(e.cal, date);
    return getComponent(e.cal, c, date);
}

DateComponents Calendar::dateComponents(std::initializer_list<Component> components, Date date) const {
    auto& e = engine();
    std::lock_guard lock(e.mutex);
    setMillis(e.cal, date);
    DateComponents out;
    for (auto c : components) out.setValue(getComponent(e.cal, c, date), c);
    return out;
}

// Splits the distance between two dates into the wanted units, largest first, whatever order the
// caller listed them in. The calendar starts at the first date and moves toward the second as
// units are taken out.
DateComponents Calendar::dateComponents(std::initializer_list<Component> components, Date from, Date to) const {
    auto& e = engine();
    std::lock_guard lock(e.mutex);
    setMillis(e.cal, from);
    DateComponents out;
    double target = millis(to);
    auto wanted = [&](C c) {
        for (auto w : components) {
            if (w == c) return true;
        }
        return false;
    };
    for (C c : kDifferenceOrder) {
        if (!wanted(c)) continue;
        UErrorCode status = U_ZERO_ERROR;
        int diff = 0;
        if (c == C::quarter) {
            // The difference call moves the calendar by all the months it counted, including those
            // that don't fill a quarter. So the start is restored and only whole quarters are
            // added: 8 months give 2 quarters, the calendar moves 6, and 2 months remain for the
            // month component.
            double saved = ucal_getMillis(e.cal, &status);
            diff = ucal_getFieldDifference(e.cal, target, UCAL_MONTH, &status) / 3;
            ucal_setMillis(e.cal, saved, &status);
            ucal_add(e.cal, UCAL_MONTH, diff * 3, &status);
        } else if (c == C::weekOfMonth) {
            // Counted in whole weeks just like weekOfYear. If both are requested, weekOfYear comes
            // first and takes the weeks, leaving 0 here.
            diff = ucal_getFieldDifference(e.cal, target, UCAL_WEEK_OF_YEAR, &status);
        } else {
            diff = ucal_getFieldDifference(e.cal, target, *icuField(c), &status);
        }
        if (U_SUCCESS(status)) out.setValue(diff, c);
    }
    if (wanted(C::nanosecond)) {
        UErrorCode status = U_ZERO_ERROR;
        // Whatever the measured units left over, converted from milliseconds to nanoseconds: 1.5
        // ms becomes 1500000.
        double rest = target - ucal_getMillis(e.cal, &status);
        out.nanosecond = static_cast<int>(std::llround(rest * 1e6));
    }
    return out;
}

// Builds a date from partial components, filling gaps with the start of the period. ICU calendars
// are lenient by default, so out-of-range values roll over instead of failing: month 14 of 2023
// gives February 2024.
std::optional<Date> Calendar::date(const DateComponents& c) const {
    // A different zone is handled by a copy of this calendar with that zone. The zone is removed
    // from the components so the nested call takes the normal path, and this happens before
    // locking because that call takes a lock itself.
    if (c.timeZone && !(*c.timeZone == timeZone_)) {
        Calendar other = *this;
        other.setTimeZone(*c.timeZone);
        DateComponents rest = c;
        rest.timeZone.reset();
        return other.date(rest);
    }
    auto& e = engine();
    std::lock_guard lock(e.mutex);
    // Without this, fields left by the previous query would take part in resolving the new date.
    ucal_clear(e.cal);
    if (c.era) ucal_set(e.cal, UCAL_ERA, *c.era);
    // Week fields decide the date only when neither month nor day is given. A missing week then
    // means week 1, and a missing weekday means the first day of the week.
    bool weekBased = c.yearForWeekOfYear || c.weekOfYear;
    if (weekBased && !c.month && !c.day) {
        if (c.yearForWeekOfYear) {
            ucal_set(e.cal, UCAL_YEAR_WOY, *c.yearForWeekOfYear);
        } else {
            ucal_set(e.cal, UCAL_YEAR, c.year.value_or(1));
        }
        ucal_set(e.cal, UCAL_WEEK_OF_YEAR, c.weekOfYear.value_or(1));
        ucal_set(e.cal, UCAL_DAY_OF_WEEK, c.weekday.value_or(firstWeekday_));
    } else {
        ucal_set(e.cal, UCAL_YEAR, c.year.value_or(1));
        // An explicit month wins over a quarter. Quarter 3 gives (3 - 1) * 3 + 1 = 7, July, stored
        // as 6 because ICU months start at 0.
        int month = c.month.value_or(c.quarter ? (*c.quarter - 1) * 3 + 1 : 1);
        ucal_set(e.cal, UCAL_MONTH, month - 1);
        // Selects a day such as the third Monday: weekday 2 with ordinal 3. An explicit day takes
        // precedence over this and over dayOfYear. ICU lets the most recently set fields decide,
        // so the day is set after the month.
        if (c.weekday && c.weekdayOrdinal && !c.day) {
            ucal_set(e.cal, UCAL_DAY_OF_WEEK, *c.weekday);
            ucal_set(e.cal, UCAL_DAY_OF_WEEK_IN_MONTH, *c.weekdayOrdinal);
        } else if (c.dayOfYear && !c.day && !c.month) {
            ucal_set(e.cal, UCAL_DAY_OF_YEAR, *c.dayOfYear);
        } else {
            ucal_set(e.cal, UCAL_DATE, c.day.value_or(1));
        }
    }
    ucal_set(e.cal, UCAL_HOUR_OF_DAY, c.hour.value_or(0));
    ucal_set(e.cal, UCAL_MINUTE, c.minute.value_or(0));
    ucal_set(e.cal, UCAL_SECOND, c.second.value_or(0));
    ucal_set(e.cal, UCAL_MILLISECOND, 0);
    auto d = currentDate(e.cal);
    if (d && c.nanosecond) *d = d->addingTimeInterval(*c.nanosecond / 1e9);
    return d;
}

std::optional<Date> Calendar::dateByAdding(Component component, int value, Date date) const {
    auto& e = engine();
    std::lock_guard lock(e.mutex);
    setMillis(e.cal, date);
    double extra = 0;
    if (!addTo(e.cal, component, value, extra)) return std::nullopt;
    auto d = currentDate(e.cal);
    if (d) *d = d->addingTimeInterval(extra);
    return d;
}

// Adds several components at once, giving up at the first one ICU rejects.
std::optional<Date> Calendar::dateByAdding(const DateComponents& components, Date date) const {
    auto& e = engine();
    std::lock_guard lock(e.mutex);
    setMillis(e.cal, date);
    double extra = 0;
    // Large units go first because a month step can shorten the day. In a common year, 30 January
    // plus one month and one day goes to 28 February and then 1 March; adding the day first would
    // end on 28 February.
    constexpr C order[] = {C::era, C::year, C::yearForWeekOfYear, C::quarter, C::month, C::weekOfYear, C::weekOfMonth,
                           C::weekdayOrdinal, C::day, C::dayOfYear, C::weekday, C::hour, C::minute, C::second,
                           C::nanosecond};
    for (C c : order) {
        if (auto v = components.value(c)) {
            if (!addTo(e.cal, c, *v, extra)) return std::nullopt;
        }
    }
    auto d = currentDate(e.cal);
    if (d) *d = d->addingTimeInterval(extra);
    return d;
}

std::optional<Date> Calendar::dateBySettingHour(int hour, int minute, int second, Date date) const {
    // The lenient calendar would turn 24:00 into midnight of the next day, so out-of-range times
    // are refused here. Milliseconds of the original date are dropped below.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return std::nullopt;
    auto& e = engine();
    std::lock_guard lock(e.mutex);
    setMillis(e.cal, date);
    ucal_set(e.cal, UCAL_HOUR_OF_DAY, hour);
    ucal_set(e.cal, UCAL_MINUTE, minute);
    ucal_set(e.cal, UCAL_SECOND, second);
    ucal_set(e.cal, UCAL_MILLISECOND, 0);
    return currentDate(e.cal);
}

// Finds the period containing the date by moving back to its start and then adding one unit. The
// length comes from the calendar, so a day spanning a clock change may last 23 or 25 hours.
// Components without a case have no interval.
std::optional<DateInterval> Calendar::dateInterval(Component c, Date date) const {
    auto& e = engine();
    std::lock_guard lock(e.mutex);
    setMillis(e.cal, date);
    UErrorCode status = U_ZERO_ERROR;
    C unit = c;
    switch (c) {
        case C::second:
        case C::minute:
        case C::hour: truncateBelow(e.cal, c); break;
        case C::day:
        case C::weekday: truncateBelow(e.cal, C::day); unit = C::day; break;
        case C::weekOfYear:
        case C::weekOfMonth: {
            truncateBelow(e.cal, C::day);
            int dow = ucal_get(e.cal, UCAL_DAY_OF_WEEK, &status);
            // Days since the week began; adding 7 keeps the value from going negative. With weeks
            // starting on Monday (2), a Sunday (1) gives (1 - 2 + 7) % 7 = 6 days back.
            int back = (dow - firstWeekday_ + 7) % 7;
            ucal_add(e.cal, UCAL_DATE, -back, &status);
            unit = C::weekOfYear;
            break;
        }
        case C::month:
            truncateBelow(e.cal, C::day);
            ucal_set(e.cal, UCAL_DATE, 1);
            break;
        case C::quarter: {
            truncateBelow(e.cal, C::day);
            int month = ucal_get(e.cal, UCAL_MONTH, &status);
            // Day 1 has to be set together with the month: 31 May would otherwise become 31 April
            // and roll over to 1 May. For May the index 4 / 3 * 3 gives 3, April.
            ucal_set(e.cal, UCAL_DATE, 1);
            ucal_set(e.cal, UCAL_MONTH, month / 3 * 3);
            break;
        }
        case C::year:
            truncateBelow(e.cal, C::day);
            ucal_set(e.cal, UCAL_DAY_OF_YEAR, 1);
            break;
        default: return std::nullopt;
    }
    // The start must be read before the next step moves the calendar on to the end.
    auto start = currentDate(e.cal);
    if (!start || U_FAILURE(status)) return std::nullopt;
    double extra = 0;
    if (!addTo(e.cal, unit, 1, extra)) return std::nullopt;
    auto end = currentDate(e.cal);
    if (!end) return std::nullopt;
    return DateInterval{*start, end->timeIntervalSince(*start)};
}

// Tells which values the smaller unit can take inside the larger one, as a first value and one
// past the last. Pairs that vary ask ICU for the limits at this date, so days in February 2024
// give {1, 30}; the others are constants. Unlisted pairs give an empty result.
std::optional<Calendar::Range> Calendar::range(Component smaller, Component larger, Date date) const {
    auto& e = engine();
    std::lock_guard lock(e.mutex);
    setMillis(e.cal, date);
    UErrorCode status = U_ZERO_ERROR;
    auto actual = [&](UCalendarDateFields f) -> std::optional<Range> {
        int lo = ucal_getLimit(e.cal, f, UCAL_ACTUAL_MINIMUM, &status);
        int hi = ucal_getLimit(e.cal, f, UCAL_ACTUAL_MAXIMUM, &status);
        if (U_FAILURE(status)) return std::nullopt;
        return Range{lo, hi + 1};
    };
    if (smaller == C::day && larger == C::month) return actual(UCAL_DATE);
    if (smaller == C::day && larger == C::year) return actual(UCAL_DAY_OF_YEAR);
    if (smaller == C::weekOfMonth && larger == C::month) return actual(UCAL_WEEK_OF_MONTH);
    if (smaller == C::weekOfYear && (larger == C::year || larger == C::yearForWeekOfYear)) {
        return actual(UCAL_WEEK_OF_YEAR);
    }
    if (smaller == C::month && larger == C::year) return Range{1, 13};
    if (smaller == C::hour && larger == C::day) return Range{0, 24};
    if (smaller == C::minute && larger == C::hour) return Range{0, 60};
    if (smaller == C::second && larger == C::minute) return Range{0, 60};
    if (smaller == C::weekday && (larger == C::weekOfYear || larger == C::weekOfMonth)) return Range{1, 8};
    if (smaller == C::quarter && larger == C::year) return Range{1, 5};
    return std::nullopt;
}

// Position of the smaller unit within the larger, counted from 1, so the hour from 00:00 is number
// 1. Pairs without a branch stay empty.
std::optional<int> Calendar::ordinality(Component smaller, Component larger, Date date) const {
    auto& e = engine();
    std::lock_guard lock(e.mutex);
    setMillis(e.cal, date);
    UErrorCode status = U_ZERO_ERROR;
    std::optional<int> out;
    if (smaller == C::day && larger == C::month) out = ucal_get(e.cal, UCAL_DATE, &status);
    else if (smaller == C::day && larger == C::year) out = ucal_get(e.cal, UCAL_DAY_OF_YEAR, &status);
    else if ((smaller == C::day || smaller == C::weekday) && (larger == C::weekOfYear || larger == C::weekOfMonth)) {
        // Counts from the configured first weekday, not from Sunday: with Monday first, Monday
        // gives 1 and Sunday gives 7.
        out = (ucal_get(e.cal, UCAL_DAY_OF_WEEK, &status) - firstWeekday_ + 7) % 7 + 1;
    } else if (smaller == C::weekOfMonth && larger == C::month) out = ucal_get(e.cal, UCAL_WEEK_OF_MONTH, &status);
    else if (smaller == C::weekOfYear && larger == C::year) out = ucal_get(e.cal, UCAL_WEEK_OF_YEAR, &status);
    else if (smaller == C::month && larger == C::year) out = ucal_get(e.cal, UCAL_MONTH, &status) + 1;
    else if (smaller == C::hour && larger == C::day) out = ucal_get(e.cal, UCAL_HOUR_OF_DAY, &status) + 1;
    else if (smaller == C::minute && larger == C::hour) out = ucal_get(e.cal, UCAL_MINUTE, &status) + 1;
    if (U_FAILURE(status)) return std::nullopt;
    return out;
}

Date Calendar::startOfDay(Date date) const {
    auto& e = engine();
    std::lock_guard lock(e.mutex);
    setMillis(e.cal, date);
    truncateBelow(e.cal, C::day);
    // If ICU cannot resolve midnight, the date comes back unchanged.
    return currentDate(e.cal).value_or(date);
}

// Same day as seen in this calendar's time zone. The era is compared too, since year numbers
// repeat before and after year 1.
bool Calendar::isDate(Date a, Date b) const {
    auto x = dateComponents({C::era, C::year, C::month, C::day}, a);
    auto y = dateComponents({C::era, C::year, C::month, C::day}, b);
    return x == y;
}

bool Calendar::isDateInToday(Date date) const { return isDate(date, Date::now()); }

bool Calendar::isDateInYesterday(Date date) const {
    // Steps back one calendar day rather than 24 hours, which could skip or repeat a day around a
    // clock change. If the step fails, the answer is false.
    auto y = dateByAdding(C::day, -1, Date::now());
    return y && isDate(date, *y);
}

bool Calendar::isDateInTomorrow(Date date) const {
    auto t = dateByAdding(C::day, 1, Date::now());
    return t && isDate(date, *t);
}

bool Calendar::isDateInWeekend(Date date) const {
    auto& e = engine();
    std::lock_guard lock(e.mutex);
    UErrorCode status = U_ZERO_ERROR;
    // This call receives the instant directly, so the calendar need not be positioned first. Which
    // days count as weekend follows the locale.
    return ucal_isWeekend(e.cal, millis(date), &status) != 0;
}

namespace {
// A new formatter is made for each request, so the names follow the current locale and calendar
// settings.
DateFormatter symbolsFormatter(const Calendar& c) {
    DateFormatter f;
    f.setLocale(c.locale());
    f.setCalendar(c);
    return f;
}
}  // namespace

std::vector<std::string> Calendar::weekdaySymbols() const { return symbolsFormatter(*this).weekdaySymbols(); }
std::vector<std::string> Calendar::shortWeekdaySymbols() const { return symbolsFormatter(*this).shortWeekdaySymbols(); }
std::vector<std::string> Calendar::veryShortWeekdaySymbols() const {
    return symbolsFormatter(*this).veryShortWeekdaySymbols();
}
std::vector<std::string> Calendar::monthSymbols() const { return symbolsFormatter(*this).monthSymbols(); }
std::vector<std::string> Calendar::shortMonthSymbols() const { return symbolsFormatter(*this).shortMonthSymbols(); }
std::vector<std::string> Calendar::veryShortMonthSymbols() const {
    return symbolsFormatter(*this).veryShortMonthSymbols();
}

}  // namespace platform
