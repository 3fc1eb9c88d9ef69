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
        auto f = DateFormatter::posix(pattern);
        EXPECT_EQ(f.string(d), text) << pattern;
    }
}

TEST_F(DateFormatterTest, ParsingNeedsTheWholeText) {
    auto f = DateFormatter::posix("yyyy-MM-dd'T'HH:mm:ssZ");
    EXPECT_EQ(f.date("2021-03-04T07:06:07+0200")->timeIntervalSince1970(), 1614834367.0);
    EXPECT_EQ(f.date("2021-03-04T05:06:07+00:00")->timeIntervalSince1970(), 1614834367.0);
    for (const char* bad : {"2021-03-04T05:06:07.120+0000", "2021-03-04T05:06:07+0000x", "2021-03-04", "", "12345",
                            "2021-13-04T05:06:07+0000"}) {
        EXPECT_FALSE(f.date(bad)) << bad;
    }
}

TEST_F(DateFormatterTest, LocaleTimeZoneAndStylesFromTheDevice) {
    updateDeviceProfile([](auto& p) {
        p.localeIdentifier = "en_US";
        p.timeZoneIdentifier = "America/New_York";
    });
    DateFormatter f;
    f.setDateStyle(DateFormatter::Style::medium);
    f.setTimeStyle(DateFormatter::Style::short_);
    EXPECT_EQ(f.string(dateAt(1614834367)), "Mar 4, 2021, 12:06\u202FAM");
    f.setDateFormat("HH:mm");
    EXPECT_EQ(f.string(dateAt(1614834367)), "00:06");
    f.setTimeZone(TimeZone::utc());
    EXPECT_EQ(f.string(dateAt(1614834367)), "05:06");
    DateFormatter g;
    g.setLocale(Locale("de_DE"));
    EXPECT_EQ(g.shortMonthSymbols().at(2), "März");
    EXPECT_EQ(g.weekdaySymbols().front(), "Sonntag");
    g.setLocalizedDateFormatFromTemplate("MMMd");
    EXPECT_EQ(g.dateFormat(), "d. MMM");
}

// Formatters of the same settings share one opened formatter: each still
// writes its own settings' text, a device change reaches the formatters made
// after it, and one changed or parsing leaves the others' texts alone.
TEST_F(DateFormatterTest, FormattersOfTheSameSettingsKeepTheirOwnTexts) {
    const Date d = dateAt(1614834367);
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
    EXPECT_EQ(later.string(d), "04.03.2021, 06:06");
    EXPECT_EQ(first.string(d), "Mar 4, 2021, 12:06\u202FAM");  // made before the change, as it was

    DateFormatter copy = first;
    copy.setTimeZone(TimeZone::utc());
    EXPECT_EQ(copy.string(d), "Mar 4, 2021, 5:06\u202FAM");
    EXPECT_EQ(first.string(d), "Mar 4, 2021, 12:06\u202FAM");

    auto lenient = DateFormatter::posix("yyyy-MM-dd");
    lenient.setLenient(true);
    auto strict = DateFormatter::posix("yyyy-MM-dd");
    EXPECT_TRUE(lenient.date("2021-13-04"));
    EXPECT_FALSE(strict.date("2021-13-04"));

    std::vector<std::thread> threads;
    std::atomic<int> wrong = 0;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            auto f = DateFormatter::posix(t % 2 ? "yyyy-MM-dd" : "HH:mm:ss");
            for (int i = 0; i < 200; ++i) {
                auto text = f.string(dateAt(1614834367 + i));
                if (text != (t % 2 ? std::string("2021-03-04") : DateFormatter::posix("HH:mm:ss").string(
                                                                      dateAt(1614834367 + i))))
                    ++wrong;
                if (t % 2 && f.date(text)->timeIntervalSince1970() != 1614816000) ++wrong;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong, 0);
}

TEST_F(DateFormatterTest, ISO8601DefaultOptions) {
    ISO8601DateFormatter f;
    EXPECT_EQ(f.string(dateAt(1614834367.12)), "2021-03-04T05:06:07Z");
    EXPECT_EQ(f.date("2021-03-04T05:06:07Z")->timeIntervalSince1970(), 1614834367.0);
    EXPECT_EQ(f.date("2021-03-04T07:36:07+02:30")->timeIntervalSince1970(), 1614834367.0);
    EXPECT_EQ(f.date("2021-03-04T00:06:07-0500")->timeIntervalSince1970(), 1614834367.0);
    for (const char* bad : {"2021-03-04T05:06:07.120Z", "2021-03-04T05:06:07", "2021-02-30T05:06:07Z", "2021-03-04 05:06:07Z",
                            "2021-03-04T05:06:07Zjunk"}) {
        EXPECT_FALSE(f.date(bad)) << bad;
    }
    f.formatOptions = ISO8601DateFormatter::Options::withInternetDateTime | ISO8601DateFormatter::Options::withFractionalSeconds;
    EXPECT_EQ(f.string(dateAt(1614834367.12)), "2021-03-04T05:06:07.120Z");
    EXPECT_NEAR(f.date("2021-03-04T05:06:07.120Z")->timeIntervalSince1970(), 1614834367.12, 1e-6);
    EXPECT_FALSE(f.date("2021-03-04T05:06:07Z"));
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
    EXPECT_EQ(f.string(3605), "1h 5s");
}

}  // namespace

// The week fields follow the formatter's calendar: 2021-01-01 is in week 1
// of 2021 where weeks start on Sunday and any day makes a first week, and in
// week 53 of 2020 by ISO 8601 (Monday, four days); a later calendar replaces
// the earlier one's rules.
TEST_F(DateFormatterTest, WeekFieldsFollowTheFormattersCalendar) {
    const Date newYear = dateAt(1609459200);  // Friday 2021-01-01 00:00 UTC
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
