#include <gtest/gtest.h>

#include <string>

#include "ColdPath.hpp"

// checkedDigit is compiled optimised in every configuration, so its throw runs
// from the function's separate cold part. The catch here is reached only when
// the linked binary's unwind tables cover that part.
TEST(ColdPath, AThrowFromALibrarysColdPartReachesTheCallersCatch) {
    EXPECT_EQ(platform::testing::checkedDigit('7'), 7);
    std::string caught;
    try {
        platform::testing::checkedDigit('x');
    } catch (const platform::testing::ColdPathError& e) {
        caught = e.what();
    }
    EXPECT_EQ(caught, "not a digit: 'x'");
}
