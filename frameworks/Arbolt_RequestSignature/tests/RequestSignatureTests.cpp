/*
 * Pins the signature's exact output, since a changed digit or order would give another digest.
 * Fixed times go through the overload that takes a date, and the expected digests and texts are
 * literals. The last test covers the overload that reads the clock, by replacing the time source
 * that Date shares across the process.
 */
#include <gtest/gtest.h>

#include "Arbolt_RequestSignature/RequestSignature.hpp"

using platform::Date;
using platform::URL;
using platform::URLRequest;

namespace {

URLRequest configRequest() { return URLRequest(URL::make("https://config.example.com/v1/config")); }

Date at(double secondsSince1970) { return Date::withTimeIntervalSince1970(secondsSince1970); }

}  // namespace

TEST(RequestSignature, AuthIsSHA1OfKeyPathSecretAndTime) {
    auto request = configRequest();
    arbolt::addSignatureWith(request, "api-key", "secret", "/v1/config", at(1700000000.2));
    // SHA-1 of "api-key/v1/configsecret1700000000.0".
    EXPECT_EQ(request.value("X-AUTH"), "80d29ebca4866a9e2784500866d095d4b970a5c4");
    EXPECT_EQ(request.value("X-TIMESTAMP"), "1700000000.0");

    auto noPath = configRequest();
    // An empty key path adds nothing to the hashed text, which here is
    // "api-keysecret1700000000.0".
    arbolt::addSignatureWith(noPath, "api-key", "secret", "", at(1700000000.0));
    EXPECT_EQ(noPath.value("X-AUTH"), "6094892e9d0f4e58a179846753156e678fa53128");
}

TEST(RequestSignature, TimestampRoundsToTheNearestSecondHalvesUp) {
    struct Case {
        double seconds;
        const char* text;
    };
    // -0.5 becomes "-1.0" because halves go away from zero, and 1e16 lies above 2^53, so it takes
    // the exponent form.
    const Case cases[] = {
        {1700000000.4999, "1700000000.0"}, {1700000000.5, "1700000001.0"}, {1700000000.0, "1700000000.0"},
        {0.4, "0.0"},  {-0.5, "-1.0"}, {1e16, "1e+16"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(arbolt::signatureTimestamp(at(c.seconds)), c.text);
    }
}

TEST(RequestSignature, SameSecondSameAuthNextSecondBothChange) {
    auto a = configRequest();
    auto b = configRequest();
    auto c = configRequest();
    arbolt::addSignatureWith(a, "k", "s", "/p", at(1700000000.1));
    arbolt::addSignatureWith(b, "k", "s", "/p", at(1700000000.3));
    arbolt::addSignatureWith(c, "k", "s", "/p", at(1700000001.1));
    // 1700000000.1 and 1700000000.3 both round to 1700000000, so the whole requests compare equal,
    // not just the digests.
    EXPECT_EQ(a, b);
    EXPECT_NE(a.value("X-AUTH"), c.value("X-AUTH"));
    EXPECT_NE(a.value("X-TIMESTAMP"), c.value("X-TIMESTAMP"));
}

TEST(RequestSignature, SigningTwiceLeavesOneValuePerHeader) {
    auto request = configRequest();
    // The lower-case name checks that header names match regardless of case; otherwise the count
    // below would be 3.
    request.setValue("old", "x-auth");
    arbolt::addSignatureWith(request, "k", "s", "/p", at(1.0));
    arbolt::addSignatureWith(request, "k", "s", "/p", at(2.0));
    EXPECT_EQ(request.allHTTPHeaderFields().size(), 2U);
    EXPECT_EQ(request.value("X-TIMESTAMP"), "2.0");
}

TEST(RequestSignature, WithoutATimeItReadsTheCurrentDate) {
    Date::setNowProvider([] { return at(1700000000.2); });
    auto request = configRequest();
    arbolt::addSignatureWith(request, "api-key", "secret", "/v1/config");
    // The provider belongs to Date itself, so left in place it would still answer in tests that
    // run later.
    Date::setNowProvider({});
    EXPECT_EQ(request.value("X-AUTH"), "80d29ebca4866a9e2784500866d095d4b970a5c4");
}
