/*
 * Checks which single unit durationText picks for a number of seconds, at the points where it
 * switches and for zero, negative and NaN input.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "QuorvoUI/DurationText.hpp"

namespace {

TEST(DurationText, OneUnitChosenByTheValue) {
    const struct {
        double seconds;
        const char* unit;
    } cases[] = {{59.99, " seconds"}, {60, " mins"},         {3599, " mins"},      {3600, " hours"},
                 {3600.0 * 3600, " hours"}, {0, " seconds"}, {0.01, " seconds"}, {-5, " seconds"},
                 {std::nan(""), " seconds"}};
    for (const auto& c : cases) {
        const auto text = quorvo::ui::durationText(c.seconds);
        ASSERT_GE(text.size(), std::string(c.unit).size()) << c.seconds;
        EXPECT_EQ(text.substr(text.size() - std::string(c.unit).size()), c.unit) << c.seconds << ": " << text;
    }
    EXPECT_EQ(quorvo::ui::durationText(std::nan("")), " seconds") << "nothing formatted: a blank and the unit";
    EXPECT_EQ(quorvo::ui::durationText(3600.0 * 3600), "3600 hours");
    // 3599 s are 59.98 minutes and must still read 59: rounding up would show 60 in the minutes
    // range.
    EXPECT_EQ(quorvo::ui::durationText(60 * 60 - 1).substr(0, 2), "59");
}

}  // namespace
