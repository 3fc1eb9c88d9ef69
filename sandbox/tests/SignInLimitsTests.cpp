// Guessing codes against the sandbox: wrong codes count wherever they arrive
// (the code-only login, the activation, the identity provider, the identity
// token login), per number, per client address and in all; past a limit every
// sign-in path refuses, until the lockout ends on the sandbox's clock.
#include <gtest/gtest.h>

#include "platform/foundation/NlohmannJSON.hpp"

#include <chrono>

#include "ScratchSandbox.hpp"
#include "routes/AppApi.hpp"
#include "routes/SmsCodes.hpp"
#include "sandbox/Sandbox.hpp"

using namespace quorvo::sandbox;

namespace {

constexpr std::string_view tooMany = R"({"code":429,"message":"Too many attempts, try again later"})";

class SignInLimits : public test::ScratchSandboxTest {
protected:
    void SetUp() override {
        ScratchSandboxTest::SetUp();
        restartFreshWithClock([this] { return now; });
    }

    /// A request from `client` (an address; "" as in-process callers are).
    Response from(const std::string& client, const std::string& method, const std::string& path,
                  const nlohmann::json& body = nullptr) {
        Request request;
        request.method = method;
        request.path = request.target = path;
        if (!body.is_null()) request.body = body.dump();
        request.clientAddress = client;
        return sandbox->handle(std::move(request));
    }
    std::string sendActivationCode(const std::string& phone) {
        EXPECT_EQ(from("", "GET", "/v3/activate/" + phone + "/sms").status, 200);
        return sandbox->deliveredCode(phone).value_or("");
    }
    Response login(const std::string& client, const std::string& code) {
        return from(client, "POST", "/v3/login", {{"code", code}});
    }
    static std::string guess(int n) {
        std::string code = std::to_string(n);
        return std::string(6 - code.size(), '0') + code;
    }
    /// A code that is not `code`.
    static std::string wrongFor(const std::string& code) { return code == "000000" ? "000001" : "000000"; }

    std::chrono::system_clock::time_point now = std::chrono::sys_days{std::chrono::December / 17 / 2026};
    const std::string phone = "+15555550123";
};

// 10,000 guesses at the code-only login, the live code among them: from one
// address the client's limit stops them after twenty, and spread over
// addresses (every guess from another) the limit in all stops them after a
// hundred. No guess signs in, and the refusals are the app API's envelope.
TEST_F(SignInLimits, AGuessingRunOfTenThousandCodesSignsNobodyIn) {
    for (const bool spread : {false, true}) {
        SCOPED_TRACE(spread ? "from many addresses" : "from one address");
        restartFreshWithClock([this] { return now; });
        const auto code = sendActivationCode(phone);
        ASSERT_EQ(code.size(), 6u);
        // Every other code from 000000 up, the live one as the 5,000th guess.
        std::vector<std::string> guesses;
        for (int n = 0; guesses.size() < 9'999; ++n) {
            if (guess(n) != code) guesses.push_back(guess(n));
        }
        guesses.insert(guesses.begin() + 4'999, code);
        int wrong = 0, refused = 0;
        for (std::size_t i = 0; i < guesses.size(); ++i) {
            const auto client =
                spread ? "10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250) : std::string("10.0.0.1");
            const auto reply = login(client, guesses[i]);
            ASSERT_NE(reply.status, 200) << "guess " << i << " signed in";
            if (reply.status == 401) ++wrong;
            if (reply.status == 429) {
                ++refused;
                EXPECT_EQ(reply.body, tooMany);
            }
        }
        EXPECT_EQ(wrong, spread ? smscodes::maxFailedAttemptsInAll : smscodes::maxFailedAttemptsPerClient);
        EXPECT_EQ(wrong + refused, 10'000);
        EXPECT_EQ(appapi::userWithPhoneNumber(*sandbox, phone), std::nullopt) << "no account was made";
    }
}

// Past a limit, each sign-in path refuses in the app API's shape (the
// identity provider in its own), the right code and a good identity token
// included; the identity provider's code request still goes out.
TEST_F(SignInLimits, PastTheClientsLimitEverySignInPathRefuses) {
    const auto code = sendActivationCode(phone);
    const auto sent = from("", "POST", "/identitytoolkit/v1/accounts:sendVerificationCode", {{"phoneNumber", phone}});
    const auto sessionInfo = nlohmann::json::parse(sent.body).value("sessionInfo", "");
    const auto providerCode = *sandbox->deliveredCode(phone);
    for (int i = 0; i < smscodes::maxFailedAttemptsPerClient; ++i) {
        EXPECT_EQ(login("10.0.0.9", wrongFor(code)).status, 401);
    }
    struct Case {
        std::string method, path;
        nlohmann::json body;
    };
    for (const auto& c : std::vector<Case>{{"POST", "/v3/login", {{"code", code}}},
                                           {"POST", "/v3/activate/" + phone, {{"code", code}}},
                                           {"POST", "/v3/login/firebase", {{"id_token", "sandbox-demo-id-token"}}}}) {
        const auto reply = from("10.0.0.9", c.method, c.path, c.body);
        EXPECT_EQ(reply.status, 429) << c.path;
        EXPECT_EQ(reply.body, tooMany) << c.path;
    }
    const auto provider = from("10.0.0.9", "POST", "/identitytoolkit/v1/accounts:signInWithPhoneNumber",
                               {{"sessionInfo", sessionInfo}, {"code", providerCode}});
    EXPECT_EQ(provider.status, 400);
    EXPECT_EQ(nlohmann::json::parse(provider.body)["error"]["message"], "TOO_MANY_ATTEMPTS_TRY_LATER");
    // Another address is not locked out by this one.
    EXPECT_EQ(from("10.0.0.10", "POST", "/v3/login/firebase", {{"id_token", "sandbox-demo-id-token"}}).status, 200);
}

// Over HTTPS the client is the peer's address: twenty wrong codes from
// loopback lock loopback out, while a caller with another address is not.
TEST_F(SignInLimits, OverHttpsTheClientIsThePeersAddress) {
    const std::string body = nlohmann::json{{"code", wrongFor(sendActivationCode(phone))}}.dump();
    for (int i = 0; i < smscodes::maxFailedAttemptsPerClient; ++i) {
        ASSERT_EQ(test::httpsExchange(*sandbox, "POST", sandbox->baseURL() + "/v3/login", body).status, 401);
    }
    const auto refused = test::httpsExchange(*sandbox, "POST", sandbox->baseURL() + "/v3/login", body);
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.body, tooMany);
    EXPECT_EQ(login("", nlohmann::json::parse(body)["code"]).status, 401);
}

// A number locked by wrong activation codes is locked on the code-only login
// too: its right code there is refused and counted against the number.
TEST_F(SignInLimits, ANumberLockedByActivationIsLockedOnTheCodeOnlyLogin) {
    const auto code = sendActivationCode(phone);
    for (int i = 0; i < smscodes::maxFailedAttempts; ++i) {
        EXPECT_EQ(from("", "POST", "/v3/activate/" + phone, {{"code", wrongFor(code)}}).status, 401);
    }
    const auto reply = login("", code);
    EXPECT_EQ(reply.status, 429);
    EXPECT_EQ(reply.body, tooMany);
    EXPECT_EQ(smscodes::failures(sandbox->database(), phone), smscodes::maxFailedAttempts + 1);
}

// The client's lockout ends five minutes of the sandbox's time after its last
// failure: the user's own code, sent before and still fresh, then signs in.
// A clock moved back does not end it early (the failure counts as made at
// the new now), and the lockout then lasts its length from there.
TEST_F(SignInLimits, TheLockoutEndsOnTheSandboxClockEvenWhenTheClockMovesBack) {
    const auto lockout = std::chrono::seconds(smscodes::clientLockoutSeconds);
    for (const auto back : {std::chrono::hours(0), std::chrono::hours(24)}) {
        SCOPED_TRACE("moved back " + std::to_string(back.count()) + " h after the last failure");
        restartFreshWithClock([this] { return now; });
        const auto code = sendActivationCode(phone);
        for (int i = 0; i < smscodes::maxFailedAttemptsPerClient; ++i) login("", wrongFor(code));
        now -= back;
        ASSERT_EQ(login("", code).status, 429) << "right after";
        now += lockout - std::chrono::seconds(1);
        ASSERT_EQ(login("", code).status, 429) << "a second before the end";
        now += std::chrono::seconds(1);
        EXPECT_EQ(login("", code).status, 200) << "the user's own code once the lockout is over";
    }
}

// Moving the clock forward past the lockout ends it at once, and the count
// starts again from nothing: one more wrong code does not lock.
TEST_F(SignInLimits, AClockMovedForwardPastTheLockoutEndsItAndForgetsTheCount) {
    const auto code = sendActivationCode(phone);
    for (int i = 0; i < smscodes::maxFailedAttemptsPerClient; ++i) login("", wrongFor(code));
    ASSERT_EQ(login("", code).status, 429);
    now += std::chrono::hours(24 * 365);
    EXPECT_EQ(login("", wrongFor(code)).status, 401);
    const auto fresh = sendActivationCode(phone);
    EXPECT_EQ(login("", fresh).status, 200);
}

// The code of a number whose account went is forgotten with it: it signs in
// nothing, counts as a wrong code, and the phone's inbox no longer shows it.
TEST_F(SignInLimits, TheCodeOfARemovedNumberIsAWrongCode) {
    const auto first = sendActivationCode(phone);
    const auto token = login("", first).body;
    ASSERT_EQ(token.size(), 64u);
    const auto pending = sendActivationCode(phone);
    ASSERT_EQ(test::handleInProcess(*sandbox, "DELETE", "/v3/account?token=" + token).status, 200);
    EXPECT_EQ(sandbox->deliveredCode(phone), std::nullopt);
    EXPECT_EQ(login("", pending).status, 401);
    EXPECT_EQ(from("", "POST", "/v3/activate/" + phone, {{"code", pending}}).status, 401);
    EXPECT_EQ(smscodes::failures(sandbox->database(), phone), 1);
    EXPECT_EQ(appapi::userWithPhoneNumber(*sandbox, phone), std::nullopt);
}

}  // namespace
