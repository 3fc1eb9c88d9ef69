/*
 * Checks that a setting makes its default on demand, gives the set value until the reset hooks
 * run, then makes the default anew.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/core/ResetHooks.hpp"
#include "platform/core/ResettableSetting.hpp"

namespace {

int defaultsMade = 0;

// Process-wide like every setting: its reset hook outlives the test.
platform::ResettableSetting<std::string> key("ResettableSettingTests.key", [] {
    ++defaultsMade;
    return std::string("built-in");
});

TEST(ResettableSetting, DefaultUntilSetAndDefaultAgainAfterTheReset) {
    platform::runResetHooks();
    // Zeroed after the reset, so defaults made by earlier reads don't count.
    defaultsMade = 0;
    EXPECT_EQ(key.current(), "built-in");
    key.set("from the host");
    EXPECT_EQ(key.current(), "from the host");
    platform::runResetHooks();
    EXPECT_EQ(key.current(), "built-in");
    EXPECT_EQ(defaultsMade, 2);
}

}  // namespace
