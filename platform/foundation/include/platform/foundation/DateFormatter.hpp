#pragma once
// Date formatting and parsing with Unicode date-field patterns through ICU
// (the platform's DateFormatter). A formatter is safe to use from several
// threads; formatters of the same settings share one opened ICU formatter,
// and a formatter takes another only after a setting changes.
// Parsing must consume the whole text; formatters are not lenient unless
// told so. Texts in the fixed machine-readable forms (ISO 8601 dates with
// seconds or milliseconds and an offset, HTTP dates in GMT) are read without
// ICU where that gives ICU's own answer.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Calendar.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/Locale.hpp"
#include "platform/foundation/TimeZone.hpp"

namespace platform {

class DateFormatter {
public:
    enum class Style { none, short_, medium, long_, full };

    /// The device's locale, time zone and Gregorian calendar; no pattern.
    DateFormatter();
    /// A formatter with a pattern, locale "en_US_POSIX" and the given zone
    /// (the usual set-up for machine-readable dates).
    static DateFormatter posix(std::string pattern, TimeZone zone = TimeZone::utc());
    DateFormatter(const DateFormatter& other);
    DateFormatter& operator=(const DateFormatter& other);
    ~DateFormatter();

    std::string dateFormat() const;
    void setDateFormat(std::string pattern);
    /// `setLocalizedDateFormatFromTemplate(_:)`: the locale's best pattern for
    /// the skeleton ("MMMd" -> "MMM d" in English).
    void setLocalizedDateFormatFromTemplate(std::string_view skeleton);
    Locale locale() const;
    void setLocale(Locale locale);
    TimeZone timeZone() const;
    void setTimeZone(TimeZone zone);
    Calendar calendar() const;
    void setCalendar(Calendar calendar);
    Style dateStyle() const;
    void setDateStyle(Style style);
    Style timeStyle() const;
    void setTimeStyle(Style style);
    bool isLenient() const;
    void setLenient(bool lenient);

    /// `string(from:)`.
    std::string string(Date date) const;
    /// `date(from:)`: nothing unless the whole text parses.
    std::optional<Date> date(std::string_view text) const;

    std::vector<std::string> weekdaySymbols() const;
    std::vector<std::string> shortWeekdaySymbols() const;
    std::vector<std::string> veryShortWeekdaySymbols() const;
    std::vector<std::string> monthSymbols() const;
    std::vector<std::string> shortMonthSymbols() const;
    std::vector<std::string> veryShortMonthSymbols() const;
    std::string amSymbol() const;
    std::string pmSymbol() const;

    /// `DateFormatter.localizedString(from:dateStyle:timeStyle:)`.
    static std::string localizedString(Date date, Style dateStyle, Style timeStyle);

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace platform
