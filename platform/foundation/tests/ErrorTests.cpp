/*
 * Checks the texts an Error builds from its domain, code and user info. The short description is
 * quoted inside the debug description, which what() returns as well.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/foundation/Error.hpp"

using platform::Error;

namespace {

TEST(Error, DescriptionsFollowThePlatform) {
    Error plain("MyDomain", 7);
    EXPECT_EQ(plain.localizedDescription(), "The operation couldn’t be completed. (MyDomain error 7.)");
    EXPECT_EQ(plain.debugDescription(),
              "Error Domain=MyDomain Code=7 \"The operation couldn’t be completed. (MyDomain error 7.)\"");
    EXPECT_STREQ(plain.what(), plain.debugDescription().c_str());

    // A known domain and code get their own sentence instead of the generic one.
    Error offline("NSURLErrorDomain", -1009);
    EXPECT_EQ(offline.localizedDescription(), "The Internet connection appears to be offline.");

    auto underlying = std::make_shared<const Error>("Inner", 1);
    // NSLocalizedDescription replaces the generic sentence. The underlying error is passed
    // separately, yet is printed last within UserInfo.
    Error described("MyDomain", 2, Error::UserInfo{{"NSLocalizedDescription", "Nope"}, {"count", 3}}, underlying);
    EXPECT_EQ(described.localizedDescription(), "Nope");
    EXPECT_EQ(described.debugDescription(),
              "Error Domain=MyDomain Code=2 \"Nope\" UserInfo={NSLocalizedDescription=Nope, count=3, "
              "NSUnderlyingError=Error Domain=Inner Code=1 \"The operation couldn’t be completed. (Inner error 1.)\"}");
    EXPECT_EQ(described.underlyingError()->domain(), "Inner");
    // The copy must carry the same what() text.
    Error copy = described;
    EXPECT_STREQ(copy.what(), described.what());
}

}  // namespace
