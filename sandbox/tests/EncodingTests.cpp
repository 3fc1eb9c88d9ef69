// The sandbox's Base64 decoder: what peers send decodes, anything else is
// refused rather than half read.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Encoding.hpp"

using quorvo::sandbox::base64Decode;

TEST(SandboxBase64, DecodesStrictStandardBase64AndRefusesTheRest) {
    struct Case {
        std::string text;
        std::optional<std::string> bytes;
    };
    const Case cases[] = {
        {"", std::string()},
        {"Zg==", "f"},
        {"Zm8=", "fo"},
        {"Zm9v", "foo"},
        {"Zm9vYg==", "foob"},
        {"+/+/", std::string("\xfb\xff\xbf")},
        {"AAAA", std::string(3, '\0')},
        {"Zg", std::nullopt},             // unpadded
        {"Zg=", std::nullopt},            // short group
        {"Z===", std::nullopt},           // three padding characters
        {"Zg==Zm9v", std::nullopt},       // padding before the end
        {"Zm=v", std::nullopt},           // a character after padding
        {"Zm9\n", std::nullopt},          // line break
        {"Zm 9", std::nullopt},           // white space
        {"Zm9-", std::nullopt},           // the URL alphabet
        {"Zm9v*AAA", std::nullopt},       // outside the alphabet
    };
    for (const auto& c : cases) EXPECT_EQ(base64Decode(c.text), c.bytes) << '"' << c.text << '"';
}
