/*
 * Checks that bytes survive the trip through Base64, hex and UTF-8 text, and that malformed text
 * gives an empty result instead of partial bytes.
 */
#include <gtest/gtest.h>

#include "platform/foundation/Data.hpp"

using platform::Data;

namespace {

TEST(Data, Base64RoundTripsAndRefusesMalformedText) {
    const std::pair<Data, const char*> cases[] = {
        {Data::fromString(""), ""},         {Data::fromString("f"), "Zg=="},
        {Data::fromString("fo"), "Zm8="},   {Data::fromString("foo"), "Zm9v"},
        {Data::fromString("foob"), "Zm9vYg=="}, {Data{0xff, 0xfe, 0x00, 0x01}, "//4AAQ=="},
    };
    for (const auto& [d, b64] : cases) {
        EXPECT_EQ(d.base64EncodedString(), b64);
        auto back = Data::fromBase64(b64);
        ASSERT_TRUE(back) << b64;
        EXPECT_EQ(*back, d);
    }
    // Among these are missing padding, padding in the middle, text after the padding, a line break
    // and a character outside the alphabet.
    for (const char* bad : {"Zg", "Zg=", "Z===", "Zm9v\n", "Zm=v", "Zg==Zg==", "Zm9*", "===="}) {
        EXPECT_FALSE(Data::fromBase64(bad)) << bad;
    }
    // With the second argument true the line break is skipped: "Zm9v" gives "foo" and "Yg==" gives
    // "b".
    EXPECT_EQ(Data::fromBase64("Zm9v\r\nYg==", true)->view(), "foob");
}

TEST(Data, HexAndText) {
    Data d{0x00, 0xAB, 0x10};
    EXPECT_EQ(d.hexString(), "00ab10");
    EXPECT_EQ(*Data::fromHexString("00AB10"), d);
    EXPECT_FALSE(Data::fromHexString("abc"));
    EXPECT_FALSE(Data::fromHexString("zz"));
    EXPECT_EQ(Data::fromString("h\xC3\xA9").utf8String(), "h\xC3\xA9");
    // 0xC3 opens a two-byte sequence whose second byte is absent.
    EXPECT_FALSE(Data::fromString("\xC3").utf8String());
    EXPECT_FALSE(Data::fromString("\xED\xA0\x80").utf8String());  // a surrogate is not UTF-8
}

}  // namespace
