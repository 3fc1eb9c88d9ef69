/*
 * Checks that the live provider keeps no date or calendar of its own, by changing the platform's
 * sources between calls.
 */
#include <gtest/gtest.h>

#include "ZNTChronel/TimeProvider.hpp"
#include "platform/core/DeviceProfile.hpp"
#include "platform/testing/World.hpp"

namespace zntchronel {
namespace {

TEST(TimeProvider, LiveReadsTheDateAndCalendarAtEachCall) {
    platform::test::World world;
    double seconds = 100;
    // Each read adds one second, so 100 followed by 101 shows two separate reads.
    platform::Date::setNowProvider([&] { return platform::Date::withTimeIntervalSinceReferenceDate(seconds++); });
    const auto& live = TimeProvider::live();
    EXPECT_EQ(live._time().timeIntervalSinceReferenceDate(), 100);
    EXPECT_EQ(live._time().timeIntervalSinceReferenceDate(), 101);
    // The installed closure refers to a local variable, so it must not stay installed beyond this
    // test.
    platform::Date::setNowProvider(nullptr);

    EXPECT_EQ(live._calendar().timeZone().identifier(), "UTC");
    world.updateProfile([](platform::DeviceProfile& p) { p.timeZoneIdentifier = "Europe/Prague"; });
    EXPECT_EQ(live._calendar().timeZone().identifier(), "Europe/Prague");
    EXPECT_EQ(&TimeProvider::live(), &live);
}

}  // namespace
}  // namespace zntchronel
