#include <gtest/gtest.h>

#include "platform/core/NetworkPolicy.hpp"

namespace {

TEST(NetworkPolicy, LoopbackHostsAreThisMachineOnly) {
    const struct {
        const char* host;
        bool loopback;
    } cases[] = {
        {"localhost", true},          {"LOCALHOST.", true},       {"api.localhost", true},
        {"127.0.0.1", true},          {"127.255.0.9", true},      {"::1", true},
        {"[::1]", true},              {"0:0:0:0:0:0:0:1", true},  {"", false},
        {"128.0.0.1", false},         {"10.0.0.1", false},        {"::2", false},
        {"localhost.example", false}, {"mylocalhost", false},     {"127.0.0.1.example.com", false},
        {"0x7f.0.0.1", false},        {"[::ffff:127.0.0.1]", true}, {"::ffff:10.0.0.1", false},
    };
    // The host is printed on failure to show which row broke.
    for (const auto& c : cases) EXPECT_EQ(platform::isLoopbackHost(c.host), c.loopback) << c.host;
}

}  // namespace
