/*
 * Checks that generated UUIDs have the random version 4 form, that parsing accepts either letter
 * case, and that the generator can be swapped for a counting one. The source is process-wide, so a
 * test that replaces it has to run the reset hooks afterwards.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/core/ResetHooks.hpp"
#include "platform/foundation/UUID.hpp"

using platform::UUID;

namespace {

TEST(UUID, RandomVersion4UpperCase) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        std::string s = UUID().uuidString();
        ASSERT_EQ(s.size(), 36U);
        // Index 14 is the version digit and index 19 carries the variant, whose top two bits 10
        // allow just 8, 9, A or B.
        EXPECT_EQ(s[14], '4');
        EXPECT_NE(std::string("89AB").find(s[19]), std::string::npos);
        EXPECT_EQ(s.find_first_of("abcdef"), std::string::npos);
        seen.insert(s);
    }
    EXPECT_EQ(seen.size(), 50U);
}

TEST(UUID, ParsesBothCasesAndRefusesMalformedText) {
    auto u = UUID::fromString("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    ASSERT_TRUE(u);
    EXPECT_EQ(u->uuidString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(UUID::fromString(u->uuidString()), u);
    for (const char* bad : {"", "e621e1f8c36c495a93fc0c247a3e6e5f", "e621e1f8-c36c-495a-93fc-0c247a3e6e5", "g621e1f8-c36c-495a-93fc-0c247a3e6e5f",
                            "e621e1f8-c36c-495a-93fc_0c247a3e6e5f", "e621e1f8-c36c-495a-93fc-0c247a3e6e5f0"}) {
        EXPECT_FALSE(UUID::fromString(bad)) << bad;
    }
}

TEST(UUID, SettableSourceAndReset) {
    UUID::setSource(UUID::sequentialSource());
    EXPECT_EQ(UUID().uuidString(), "00000000-0000-0000-0000-000000000001");
    EXPECT_EQ(UUID().uuidString(), "00000000-0000-0000-0000-000000000002");
    platform::runResetHooks();
    // Had the counting source survived the reset, it would give 3 next.
    EXPECT_NE(UUID().uuidString(), "00000000-0000-0000-0000-000000000003");
}

}  // namespace
