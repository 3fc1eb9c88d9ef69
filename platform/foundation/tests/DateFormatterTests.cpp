/*
 * Checks how instants become text and text becomes instants, for pattern and style formatters, ISO
 * 8601 and durations. Most expectations rest on one instant, 1614834367, which is 05:06:07 UTC on
 * 4 March 2021, so a different hour in an expected text comes from the zone in use. Tests that
 * depend on the device set its profile before they make a formatter, and the fixture runs the
 * reset hooks after each test. The long comparison test checks two formatters against each other,
 * while the others state their expected results.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/core/DeviceProfile.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/foundation/DateComponentsFormatter.hpp"
#include "platform/foundation/DateFormatter.hpp"
#include "platform/foundation/ISO8601DateFormatter.hpp"

using namespace platform;

namespace {

Date dateAt(double since1970) { return Date::withTimeIntervalSince1970(since1970); }

class DateFormatterTest : public ::testing::Test {
protected:
    // Runs after a failed test too, so what the hooks restore does not leak into the next one.
    void TearDown() override { runResetHooks(); }
};

TEST_F(DateFormatterTest, PatternsTheSystemUses) {
    Date d = dateAt(1614834367.12);  // Thursday 2021-03-04 05:06:07.120 UTC
    const std::pair<const char*, const char*> cases[] = {
        {"yyyy-MM-dd'T'HH:mm:ssZ", "2021-03-04T05:06:07+0000"},
        {"yyyy-MM-dd'T'HH:mm:ss.SSSZ", "2021-03-04T05:06:07.120+0000"},
        {"MMM d", "Mar 4"},
        {"MMMM yyyy", "March 2021"},
        {"EEEE", "Thursday"},
        {"MM.dd.yyyy", "03.04.2021"},
        {"E, d MMM    h:mm a", "Thu, 4 Mar    5:06 AM"},
    };
    for (auto [pattern, text] : cases) {
        // No zone is passed here, and the expected texts are in UTC.
        auto f = DateFormatter::posix(pattern);
        EXPECT_EQ(f.string(d), text) << pattern;
    }
}

TEST_F(DateFormatterTest, ParsingNeedsTheWholeText) {
    auto f = DateFormatter::posix("yyyy-MM-dd'T'HH:mm:ssZ");
    // The offset in the text is subtracted: 07:06:07 at +0200 is 05:06:07 UTC.
    EXPECT_EQ(f.date("2021-03-04T07:06:07+0200")->timeIntervalSince1970(), 1614834367.0);
    EXPECT_EQ(f.date("2021-03-04T05:06:07+00:00")->timeIntervalSince1970(), 1614834367.0);
    // In turn: a fraction the pattern lacks, a trailing letter, a missing time, no text, bare
    // digits and a thirteenth month. A matching beginning is not enough for a date.
    for (const char* bad : {"2021-03-04T05:06:07.120+0000", "2021-03-04T05:06:07+0000x", "2021-03-04", "", "12345",
                            "2021-13-04T05:06:07+0000"}) {
        EXPECT_FALSE(f.date(bad)) << bad;
    }
}

// The fixed machine-readable patterns are read without ICU where that gives
// ICU's own answer. The reference is ICU itself: a formatter whose locale
// names the Gregorian calendar explicitly reads with the same ICU data but
// never takes the shortcut. Every text, canonical or not, must read the same
// through both, to the millisecond.
TEST_F(DateFormatterTest, FixedPatternsReadAsICUReadsThem) {
    struct Pattern {
        const char* pattern;
        // The zone both formatters are set to. It decides the instant in the third pattern, where
        // 'GMT' is quoted and so is plain text to match, not an offset to read.
        TimeZone zone;
        std::vector<std::string> texts;
    };
    // No entry states its expected result, and texts that both formatters refuse are as useful as
    // those they read. The order of the three patterns matters, because the loop below adds
    // generated texts by index.
    std::vector<Pattern> patterns{
        {"yyyy-MM-dd'T'HH:mm:ssZ", TimeZone::utc(),
         {"2024-01-01T00:00:00+00:00", "2024-01-01T00:00:00+0000", "2024-01-01T00:00:00Z",
          "2024-01-01T00:00:00z", "2024-01-01T00:00:00+01", "2024-01-01T00:00:00+0130",
          "2024-01-01T00:00:00-08:00", "2024-01-01T00:00:00+05:30", "2024-01-01T00:00:00-0000",
          "2024-01-01T00:00:00+18:00", "2024-01-01T00:00:00+1859", "2024-01-01T00:00:00+2400",
          "2024-01-01T00:00:00+0060", "2024-01-01T00:00:00+00:0", "2024-01-01T00:00:00+00:00:00",
          "2024-1-1T0:0:0Z", "2024-01-01t00:00:00Z", "2024-01-01T00:00:00 Z", "2024-01-01T00:00:00GMT",
          "2024-01-01T00:00:00GMT+01:00", "2024-01-01T00:00:00UTC", "2024-01-01T00:00:00UT",
          "2024-01-01T00:00:00PST", "2024-01-01T00:00:00", "2024-01-01T00:00:00ZZ", "2024-01-01T00:00:00.5Z",
          "2024-13-01T00:00:00Z", "2024-02-30T00:00:00Z", "2023-02-29T12:34:56Z", "2024-02-29T12:34:56Z",
          "2100-02-29T00:00:00Z", "2000-02-29T00:00:00Z", "2024-01-01T24:00:00Z", "2024-01-01T00:60:00Z",
          "2024-01-01T00:00:60Z", "0024-01-01T00:00:00Z", "1500-01-01T00:00:00Z", "1582-10-10T00:00:00Z",
          "1600-01-01T00:00:00Z", "1969-12-31T23:59:59Z", "9999-12-31T23:59:59+00:00", "12024-01-01T00:00:00Z",
          "-2024-01-01T00:00:00Z", "+2024-01-01T00:00:00Z", "2,024-01-01T00:00:00Z",
          "\xEF\xBC\x92\xEF\xBC\x90\xEF\xBC\x92\xEF\xBC\x94-01-01T00:00:00Z", "2024-01-01T00:00:00Z\xC2\xA0",
          "1.0", "633", "17.4", "26", "2304F2A0-5E85-4099-ACBE-7B48810F12C5", "12345678", "2024-01-01",
          "2024-01-01T00:00:00+0000x", "2021-03-04T05:06:07.120+0000"}},
        {"yyyy-MM-dd'T'HH:mm:ss.SSSZ", TimeZone::utc(),
         {"2024-01-01T00:00:00.123Z", "2024-01-01T00:00:00.007Z", "2024-01-01T00:00:00.070Z",
          "2024-01-01T00:00:00.700Z", "2024-01-01T00:00:00.999+02:00", "2024-01-01T00:00:00.1Z",
          "2024-01-01T00:00:00.1234Z", "2024-01-01T00:00:00Z", "2024-01-01T00:00:00,123Z", "17.4", "1.0",
          "1969-12-31T23:59:59.999Z"}},
        {"EEE',' dd MMM yyyy HH':'mm':'ss 'GMT'", TimeZone::gmt(),
         {"Mon, 28 Dec 2026 20:00:59 GMT", "Tue, 28 Dec 2026 20:00:59 GMT", "mon, 28 dec 2026 20:00:59 GMT",
          "Monday, 28 Dec 2026 20:00:59 GMT", "Mon, 28 December 2026 20:00:59 GMT", "Mon, 8 Dec 2026 20:00:59 GMT",
          "Mon,28 Dec 2026 20:00:59 GMT", "Mon, 28 Dec 2026 20:00:59 UTC", "Mon, 28 Dec 2026 20:00:59 gmt",
          "Mon, 28 Dec 26 20:00:59 GMT", "Thu, 29 Feb 2024 23:59:59 GMT", "Sat, 29 Feb 2025 00:00:00 GMT",
          "Sun, 06 Nov 1994 08:49:37 GMT", "Xyz, 06 Nov 1994 08:49:37 GMT", "Sun, 06 Nov 1994 08:49:37 GMT "}},
    };
    // Canonical texts of instants spread over the years the shortcut takes
    // and beyond, in each zone form.
    std::uint64_t seed = 0x9E3779B97F4A7C15ULL;
    // A xorshift generator: the fixed seed yields the same texts in each run, so a failure can be
    // repeated. The seed must not be zero, since shifts and exclusive-ors of zero stay zero.
    const auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    // Made once because its zone is fixed; the formatters inside the loop are made anew as the
    // zone changes with i.
    const auto http = DateFormatter::posix("EEE',' dd MMM yyyy HH':'mm':'ss 'GMT'", TimeZone::gmt());
    for (int i = 0; i < 300; ++i) {
        // Spans -12.5 to just under 257.5 billion seconds, roughly the years 1573 to 10129. That
        // takes in dates before the Gregorian calendar began in 1582 and years of five digits. The
        // remainder is turned into a double before the addition, so the sum can go below zero.
        const double seconds = -12'500'000'000.0 + static_cast<double>(next() % 270'000'000'000ULL);
        const Date d = dateAt(seconds + static_cast<double>(next() % 1000) / 1000.0);
        // The three zones bring a zero offset, a half-hour one, and one west of Greenwich that
        // shifts with daylight saving time.
        const auto zone = *TimeZone::make(i % 3 == 0 ? "UTC" : i % 3 == 1 ? "Asia/Kolkata" : "America/New_York");
        patterns[0].texts.push_back(DateFormatter::posix("yyyy-MM-dd'T'HH:mm:ssZ", zone).string(d));
        // Writes the offset in its other form: Kolkata's modern offset is +0530 on the line above
        // and +05:30 here, and UTC becomes Z. Both forms go to the first pattern, which has to
        // read either.
        patterns[0].texts.push_back(DateFormatter::posix("yyyy-MM-dd'T'HH:mm:ssZZZZZ", zone).string(d));
        patterns[1].texts.push_back(DateFormatter::posix("yyyy-MM-dd'T'HH:mm:ss.SSSZZZZZ", zone).string(d));
        patterns[2].texts.push_back(http.string(d));
    }
    for (const auto& p : patterns) {
        // The texts of each pattern are read four times, strict and lenient in two locales, as the
        // shortcut must agree with ICU under each setting.
        for (const bool lenient : {false, true}) {
            for (const std::string locale : {"en_US_POSIX", "en_US"}) {
                DateFormatter shortcut, reference;
                shortcut.setLocale(Locale(locale));
                reference.setLocale(Locale(locale + "@calendar=gregorian"));
                for (auto* f : {&shortcut, &reference}) {
                    f->setTimeZone(p.zone);
                    f->setDateFormat(p.pattern);
                    f->setLenient(lenient);
                }
                int dates = 0;
                for (const auto& text : p.texts) {
                    const auto read = shortcut.date(text);
                    const auto expected = reference.date(text);
                    // Stops the test at the first disagreement. This also guards the comparison
                    // below: once it has passed, a value in read means that expected holds one
                    // too.
                    ASSERT_EQ(read.has_value(), expected.has_value())
                        << p.pattern << " [" << text << "] " << locale << (lenient ? " lenient" : "");
                    if (read) {
                        EXPECT_EQ(read->timeIntervalSince1970(), expected->timeIntervalSince1970())
                            << p.pattern << " [" << text << "]";
                        ++dates;
                    }
                }
                // Two formatters that refused everything would agree as well, so this demands real
                // dates. The second and third patterns get 300 generated texts each, so more than
                // 300 needs at least one of the handwritten texts to be read.
                EXPECT_GT(dates, 300) << p.pattern;
            }
        }
    }
}

TEST_F(DateFormatterTest, LocaleTimeZoneAndStylesFromTheDevice) {
    // Must come before the formatter is made, which takes its locale and zone from the profile.
    updateDeviceProfile([](auto& p) {
        p.localeIdentifier = "en_US";
        p.timeZoneIdentifier = "America/New_York";
    });
    DateFormatter f;
    f.setDateStyle(DateFormatter::Style::medium);
    f.setTimeStyle(DateFormatter::Style::short_);
    // New York is five hours behind UTC on this day, so 05:06 becomes 12:06 AM. The character
    // before AM is a narrow no-break space, not an ordinary one.
    EXPECT_EQ(f.string(dateAt(1614834367)), "Mar 4, 2021, 12:06\u202FAM");
    // An explicit pattern takes the place of both styles but keeps the zone, hence 00:06 on the
    // next line.
    f.setDateFormat("HH:mm");
    EXPECT_EQ(f.string(dateAt(1614834367)), "00:06");
    f.setTimeZone(TimeZone::utc());
    EXPECT_EQ(f.string(dateAt(1614834367)), "05:06");
    DateFormatter g;
    g.setLocale(Locale("de_DE"));
    EXPECT_EQ(g.shortMonthSymbols().at(2), "März");
    // The weekday list starts with Sunday even though German weeks start on Monday, so its index
    // does not depend on the locale.
    EXPECT_EQ(g.weekdaySymbols().front(), "Sonntag");
    // The template only says which fields are wanted; the locale, set beforehand, supplies their
    // order and the full stop.
    g.setLocalizedDateFormatFromTemplate("MMMd");
    EXPECT_EQ(g.dateFormat(), "d. MMM");
}

// Formatters of the same settings share one opened formatter: each still
// writes its own settings' text, a device change reaches the formatters made
// after it, and one changed or parsing leaves the others' texts alone.
TEST_F(DateFormatterTest, FormattersOfTheSameSettingsKeepTheirOwnTexts) {
    const Date d = dateAt(1614834367);
    // Sets no locale or zone, so each call picks up the device profile as it is at that moment.
    auto rowFormatter = [] {
        DateFormatter f;
        f.setDateStyle(DateFormatter::Style::medium);
        f.setTimeStyle(DateFormatter::Style::short_);
        return f;
    };
    updateDeviceProfile([](auto& p) {
        p.localeIdentifier = "en_US";
        p.timeZoneIdentifier = "America/New_York";
    });
    DateFormatter first = rowFormatter(), second = rowFormatter();
    EXPECT_EQ(first.string(d), "Mar 4, 2021, 12:06\u202FAM");
    EXPECT_EQ(second.string(d), first.string(d));

    updateDeviceProfile([](auto& p) {
        p.localeIdentifier = "de_DE";
        p.timeZoneIdentifier = "Europe/Berlin";
    });
    DateFormatter later = rowFormatter();
    // Berlin is one hour ahead of UTC in early March, so 05:06 becomes 06:06.
    EXPECT_EQ(later.string(d), "04.03.2021, 06:06");
    EXPECT_EQ(first.string(d), "Mar 4, 2021, 12:06\u202FAM");  // made before the change, as it was

    // The copy starts with the settings of first, and changing its zone must not reach back
    // through anything the two share.
    DateFormatter copy = first;
    copy.setTimeZone(TimeZone::utc());
    EXPECT_EQ(copy.string(d), "Mar 4, 2021, 5:06\u202FAM");
    EXPECT_EQ(first.string(d), "Mar 4, 2021, 12:06\u202FAM");

    auto lenient = DateFormatter::posix("yyyy-MM-dd");
    // Leniency is set before the strict formatter is made from the same pattern. If the setting
    // stuck to a shared formatter, strict would also accept month 13, which a lenient read carries
    // over into the next year.
    lenient.setLenient(true);
    auto strict = DateFormatter::posix("yyyy-MM-dd");
    EXPECT_TRUE(lenient.date("2021-13-04"));
    EXPECT_FALSE(strict.date("2021-13-04"));

    std::vector<std::thread> threads;
    std::atomic<int> wrong = 0;
    // Odd threads write and parse dates while even ones write times, so two patterns are in use at
    // once.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            auto f = DateFormatter::posix(t % 2 ? "yyyy-MM-dd" : "HH:mm:ss");
            for (int i = 0; i < 200; ++i) {
                // At most 199 seconds are added, which ends at 05:09:26 on the same day. The date
                // text therefore stays the same, and parsing it gives that day's midnight,
                // 1614816000.
                auto text = f.string(dateAt(1614834367 + i));
                if (text != (t % 2 ? std::string("2021-03-04") : DateFormatter::posix("HH:mm:ss").string(
                                                                      dateAt(1614834367 + i))))
                    ++wrong;
                if (t % 2 && f.date(text)->timeIntervalSince1970() != 1614816000) ++wrong;
            }
        });
    }
    // The threads hold references to wrong and must end before it is read and goes out of scope.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong, 0);
}

TEST_F(DateFormatterTest, ISO8601DefaultOptions) {
    ISO8601DateFormatter f;
    EXPECT_EQ(f.string(dateAt(1614834367.12)), "2021-03-04T05:06:07Z");
    EXPECT_EQ(f.date("2021-03-04T05:06:07Z")->timeIntervalSince1970(), 1614834367.0);
    // 07:36:07 less two and a half hours is 05:06:07 UTC.
    EXPECT_EQ(f.date("2021-03-04T07:36:07+02:30")->timeIntervalSince1970(), 1614834367.0);
    EXPECT_EQ(f.date("2021-03-04T00:06:07-0500")->timeIntervalSince1970(), 1614834367.0);
    // The default options demand whole seconds, a zone, a real calendar day, the T and nothing
    // after the zone.
    for (const char* bad : {"2021-03-04T05:06:07.120Z", "2021-03-04T05:06:07", "2021-02-30T05:06:07Z", "2021-03-04 05:06:07Z",
                            "2021-03-04T05:06:07Zjunk"}) {
        EXPECT_FALSE(f.date(bad)) << bad;
    }
    // Asking for fractional seconds makes them required: the text without them, accepted above, is
    // refused below.
    f.formatOptions = ISO8601DateFormatter::Options::withInternetDateTime | ISO8601DateFormatter::Options::withFractionalSeconds;
    EXPECT_EQ(f.string(dateAt(1614834367.12)), "2021-03-04T05:06:07.120Z");
    EXPECT_NEAR(f.date("2021-03-04T05:06:07.120Z")->timeIntervalSince1970(), 1614834367.12, 1e-6);
    EXPECT_FALSE(f.date("2021-03-04T05:06:07Z"));
    // One second before 1970 is 23:59:59 UTC, and an hour's offset carries it into the new year.
    EXPECT_EQ(ISO8601DateFormatter::string(dateAt(-1), *TimeZone::withSecondsFromGMT(3600),
                                           ISO8601DateFormatter::Options::withInternetDateTime),
              "1970-01-01T00:59:59+01:00");
}

TEST_F(DateFormatterTest, DurationsAsText) {
    using U = CalendarComponent;
    using Z = DateComponentsFormatter::ZeroFormattingBehavior;
    struct Case {
        std::set<U> units;
        Z zero;
        double seconds;
        const char* text;
    };
    // The largest allowed unit absorbs what lies above it, so 3661 seconds without hours is 61:01.
    // Remainders are cut, not rounded: 59.9 gives 0:59 and 119 seconds give 1 minute. The default
    // behaviour drops a leading zero hour but keeps the minutes, as in 0:05.
    const Case cases[] = {
        {{U::hour, U::minute, U::second}, Z::pad, 3661, "1:01:01"},
        {{U::hour, U::minute, U::second}, Z::pad, 65, "0:01:05"},
        {{U::hour, U::minute, U::second}, Z::defaultBehavior, 65, "1:05"},
        {{U::hour, U::minute, U::second}, Z::defaultBehavior, 5, "0:05"},
        {{U::minute, U::second}, Z::pad, 3661, "61:01"},
        {{U::minute, U::second}, Z::pad, 59.9, "0:59"},
        {{U::second}, Z::pad, 65, "65"},
        {{U::minute}, Z::pad, 119, "1"},
        {{U::hour, U::minute, U::second}, Z::pad, -65, "-0:01:05"},
    };
    for (const auto& c : cases) {
        DateComponentsFormatter f;
        f.allowedUnits = c.units;
        f.zeroFormattingBehavior = c.zero;
        EXPECT_EQ(f.string(c.seconds), c.text) << c.text;
    }
    DateComponentsFormatter f;
    EXPECT_FALSE(f.string(std::numeric_limits<double>::infinity()));
    f.unitsStyle = DateComponentsFormatter::UnitsStyle::abbreviated;
    // 3605 seconds are one hour, no minutes and five seconds; the zero minutes are left out.
    EXPECT_EQ(f.string(3605), "1h 5s");
}

}  // namespace

// The week fields follow the formatter's calendar: 2021-01-01 is in week 1
// of 2021 where weeks start on Sunday and any day makes a first week, and in
// week 53 of 2020 by ISO 8601 (Monday, four days); a later calendar replaces
// the earlier one's rules.
TEST_F(DateFormatterTest, WeekFieldsFollowTheFormattersCalendar) {
    const Date newYear = dateAt(1609459200);  // Friday 2021-01-01 00:00 UTC
    // YYYY is the year that owns the week, which can differ from the calendar year; yyyy would
    // print 2021 under both calendars. The ISO week here runs from 28 December to 3 January, with
    // four days in 2020, so it belongs to 2020.
    auto f = DateFormatter::posix("YYYY-'W'ww", TimeZone::utc());
    Calendar gregorian(Calendar::Identifier::gregorian);
    gregorian.setTimeZone(TimeZone::utc());
    f.setCalendar(gregorian);
    EXPECT_EQ(f.string(newYear), "2021-W01");
    Calendar iso(Calendar::Identifier::iso8601);
    iso.setTimeZone(TimeZone::utc());
    f.setCalendar(iso);
    EXPECT_EQ(f.string(newYear), "2020-W53");
    f.setCalendar(gregorian);
    EXPECT_EQ(f.string(newYear), "2021-W01");
}
