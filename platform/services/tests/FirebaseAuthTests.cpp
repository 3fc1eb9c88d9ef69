// The identity provider's phone sign-in stand-in, against the sandbox that
// plays the provider: codes, credentials, users and tokens, and the SDK's
// error codes for what the provider refuses.
#include <gtest/gtest.h>

#include "platform/services/FirebaseAuth.hpp"
#include "platform/services/SDKCallLog.hpp"
#include "platform/testing/World.hpp"
#include "sandbox/Database.hpp"
#include "sandbox/testing/TrustedSandbox.hpp"

namespace svc = platform::services;

namespace {

// Drives phone sign-in through the library's public calls and checks the answers that come back
// from the sandbox. SetUp starts the sandbox on the world and then points Auth at its address, so
// the sandbox has to be running first. The helpers send() and signIn() turn callback calls into
// plain return values by running the world until the answer arrives. A test usually sends a code,
// reads it from the sandbox as the phone's owner would, and signs in with the id and that code.
class PhoneSignIn : public ::testing::Test {
protected:
    void SetUp() override {
        sandbox.start(world);
        svc::Auth::setEndpoint(sandbox->baseURL());
    }
    template <class Done>
    void waitFor(Done done) {
        // Bounded at 50 rounds, so an answer that never comes fails the test instead of hanging
        // it.
        for (int i = 0; i < 50 && !done(); ++i) world.runUntilIdle();
        ASSERT_TRUE(done());
    }
    std::pair<std::optional<std::string>, std::optional<platform::Error>> send(const std::string& number) {
        // The outer optional says whether the callback has run at all; the pair inside may hold an
        // error and no id.
        std::optional<std::pair<std::optional<std::string>, std::optional<platform::Error>>> answer;
        svc::PhoneAuthProvider::provider().verifyPhoneNumber(number, [&](auto id, auto error) { answer.emplace(id, error); });
        waitFor([&] { return answer.has_value(); });
        return *answer;
    }
    std::pair<std::optional<svc::AuthDataResult>, std::optional<platform::Error>> signIn(const std::string& id,
                                                                                       const std::string& code) {
        std::optional<std::pair<std::optional<svc::AuthDataResult>, std::optional<platform::Error>>> answer;
        svc::Auth::auth().signIn(svc::PhoneAuthProvider::provider().credential(id, code),
                                 [&](auto result, auto error) { answer.emplace(result, error); });
        waitFor([&] { return answer.has_value(); });
        return *answer;
    }
    std::string sentCode(const std::string& phone) {
        return sandbox->deliveredCode(phone).value_or("");
    }

    platform::test::World world;
    quorvo::sandbox::test::TrustedSandbox sandbox;
};

TEST_F(PhoneSignIn, TheSentCodeSignsInTheUserOfTheNumberWithAnIdentityToken) {
    auto [id, error] = send("+1 555-555-0177");
    ASSERT_FALSE(error) << error->localizedDescription();
    ASSERT_TRUE(id);
    // The number was typed with a space and dashes, but the sandbox files the code under the plain
    // form, as the user's phoneNumber() below also reads.
    const auto code = sentCode("+15555550177");
    auto [result, signInError] = signIn(*id, code);
    ASSERT_FALSE(signInError) << signInError->localizedDescription();
    ASSERT_TRUE(result && result->user);
    EXPECT_EQ(result->user->phoneNumber(), "+15555550177");
    EXPECT_EQ(svc::Auth::auth().currentUser(), result->user);
    std::optional<std::string> token;
    result->user->getIDToken(false, [&](auto t, auto) { token = t; });
    waitFor([&] { return token.has_value(); });
    EXPECT_EQ(token->size(), 64u);
    const auto calls = svc::SDKCallLog::calls("FirebaseAuth");
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].method, "verifyPhoneNumber");
    for (const auto& call : calls) EXPECT_EQ(call.text().find(code), std::string::npos) << "no code in the log";
}

TEST_F(PhoneSignIn, RefusalsCarryTheSDKsCodes) {
    auto [id, error] = send("+1 555-555-0177");
    ASSERT_TRUE(id);
    const auto code = sentCode("+15555550177");
    // Must differ from the sent code yet look like one: if 000000 happened to be sent, 000001 is
    // used.
    const std::string wrong = code == "000000" ? "000001" : "000000";
    EXPECT_EQ(signIn(*id, wrong).second->code(), 17044);
    EXPECT_EQ(signIn("", code).second->code(), 17045);
    EXPECT_EQ(signIn(*id, "").second->code(), 17043);
    EXPECT_EQ(signIn("no-such-id", code).second->code(), 17046);
    EXPECT_EQ(send("555").second->code(), 17042);
    EXPECT_EQ(send("").second->code(), 17041);
    // Bytes that are not UTF-8 (typed at the host's console) are refused
    // like any malformed value, before anything is sent.
    EXPECT_EQ(send("+1 555\xff\xff\xca 0100").second->code(), 17042);
    // The literal is split because a hex escape takes every hex digit after it; unsplit, 456 would
    // become part of the escape.
    EXPECT_EQ(signIn(*id, "12\xff" "456").second->code(), 17044);
    EXPECT_EQ(signIn("id\xcf", code).second->code(), 17046);
    // With the wrong code tried above, these four make five, after which even the right code is
    // refused.
    for (int i = 0; i < 4; ++i) signIn(*id, wrong);
    auto locked = signIn(*id, code).second;
    ASSERT_TRUE(locked);
    EXPECT_EQ(locked->code(), 17010);
    EXPECT_EQ(locked->domain(), svc::AuthErrorDomain);
}

TEST_F(PhoneSignIn, WithoutAnEndpointEveryCallIsANetworkError) {
    svc::Auth::setEndpoint("");
    auto [id, error] = send("+15555550177");
    EXPECT_FALSE(id);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), 17020);
    // The id and code are made up: the missing endpoint is reported before either is judged,
    // whereas an unknown id with an endpoint gives 17046.
    EXPECT_EQ(signIn("id", "123456").second->code(), 17020);
}

}  // namespace
