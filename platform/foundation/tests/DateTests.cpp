/*
 * Checks date arithmetic around the reference date, and that the current time comes from a
 * replaceable clock. Tests install their own provider or drive the one of a World.
 */
#include <gtest/gtest.h>

#include "platform/core/ResetHooks.hpp"
#include "platform/foundation/Date.hpp"

using platform::Date;

namespace {

TEST(Date, ReferenceDateAndConversions) {
    // This many seconds after 1970 is the start of 2001 in UTC, the zero point of a default Date.
    Date d = Date::withTimeIntervalSince1970(978307200.0);
    EXPECT_EQ(d.timeIntervalSinceReferenceDate(), 0.0);
    EXPECT_EQ(d, Date());
    EXPECT_EQ(d.addingTimeInterval(1.5).timeIntervalSince(d), 1.5);
    EXPECT_LT(Date::distantPast(), d);
    EXPECT_GT(Date::distantFuture(), d);
    EXPECT_EQ(Date::distantFuture().timeIntervalSince1970(), 64092211200.0);
}

TEST(Date, NowComesFromTheInstalledClock) {
    Date::setNowProvider([] { return Date::withTimeIntervalSince1970(100); });
    EXPECT_EQ(Date::now().timeIntervalSince1970(), 100.0);
    EXPECT_EQ(Date::withTimeIntervalSince1970(130).timeIntervalSinceNow(), 30.0);
    // Removes the fixed clock; the real time is far beyond its 100 seconds.
    platform::runResetHooks();
    EXPECT_GT(Date::now().timeIntervalSince1970(), 1.6e9);
}

}  // namespace

#include "platform/testing/World.hpp"

TEST(DateNow, FollowsTheManualClocksWallTime) {
    platform::test::World world;
    world.setWallTime(std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000)));
    EXPECT_DOUBLE_EQ(platform::Date::now().timeIntervalSince1970(), 1'700'000'000.0);
    // The wall time moves by exactly the amount advanced, without waiting.
    world.advance(std::chrono::seconds(90));
    EXPECT_DOUBLE_EQ(platform::Date::now().timeIntervalSince1970(), 1'700'000'090.0);
}
