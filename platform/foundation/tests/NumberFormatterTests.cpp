/*
 * Formats and parses numbers under a fixed locale, so that separators do not depend on the device.
 * Setters take effect on the next call, and the second test changes one formatter step by step, so
 * its order matters.
 */
#include <gtest/gtest.h>

#include "platform/foundation/NumberFormatter.hpp"

using platform::Locale;
using platform::NumberFormatter;

namespace {

TEST(NumberFormatter, NoStyleRoundsHalfToEvenWithoutGrouping) {
    NumberFormatter f;
    f.setLocale(Locale("en_US"));
    // Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
    const std::pair<double, const char*> cases[] = {
        {2.5, "2"}, {3.5, "4"}, {-2.5, "-2"}, {1234567.49, "1234567"}, {0.4, "0"},
    };
    for (auto [v, text] : cases) EXPECT_EQ(f.string(v), text) << v;
    EXPECT_EQ(f.string(std::int64_t{42}), "42");
}

TEST(NumberFormatter, StylesDigitsAndParsing) {
    NumberFormatter f;
    f.setLocale(Locale("en_US"));
    f.setNumberStyle(NumberFormatter::Style::decimal);
    EXPECT_EQ(f.string(1234567.891), "1,234,567.891");
    f.setMaximumFractionDigits(1);
    // 1.25 is exact in binary, a true tie, and rounds to the even digit 2.
    EXPECT_EQ(f.string(1.25), "1.2");
    // A minimum of 2 above the maximum of 1 pulls the maximum up with it.
    f.setMinimumFractionDigits(2);
    EXPECT_EQ(f.maximumFractionDigits(), 2);
    EXPECT_EQ(f.string(1.0), "1.00");
    EXPECT_EQ(f.number("1,234.5"), 1234.5);
    EXPECT_FALSE(f.number("12abc"));
    f.setUsesGroupingSeparator(false);
    EXPECT_EQ(f.string(1234.0), "1234.00");
    // The digit settings outlast the change of locale.
    f.setLocale(Locale("de_DE"));
    EXPECT_EQ(f.string(1.5), "1,50");
    NumberFormatter p;
    p.setLocale(Locale("en_US"));
    p.setNumberStyle(NumberFormatter::Style::percent);
    EXPECT_EQ(p.string(0.25), "25%");
}

}  // namespace
