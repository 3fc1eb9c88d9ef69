// The identity provider's phone sign-in in the sandbox, and the five checks
// a code takes there as on the app API's activation codes.
#include <gtest/gtest.h>

#include "platform/foundation/NlohmannJSON.hpp"

#include "ScratchSandbox.hpp"
#include "platform/core/Console.hpp"
#include "routes/AppApi.hpp"
#include "sandbox/Sandbox.hpp"
#include "sandbox/StateListing.hpp"

using namespace quorvo::sandbox;

namespace {

class IdentityProvider : public test::ScratchSandboxTest {
protected:
    Response post(const std::string& path, const nlohmann::json& body) { return request("POST", path, body.dump()); }
    Response request(const std::string& method, const std::string& path, std::string body = {}) {
        return test::handleInProcess(*sandbox, method, path, std::move(body));
    }
    Response sendCode(const std::string& phone) {
        return post("/identitytoolkit/v1/accounts:sendVerificationCode", {{"phoneNumber", phone}});
    }
    Response signIn(const std::string& sessionInfo, const std::string& code) {
        return post("/identitytoolkit/v1/accounts:signInWithPhoneNumber", {{"sessionInfo", sessionInfo}, {"code", code}});
    }
    std::string sessionInfo(const Response& reply) { return nlohmann::json::parse(reply.body).value("sessionInfo", ""); }
    std::string sentCode(const std::string& phone) {
        return sandbox->deliveredCode(phone).value_or("");
    }
    static std::string errorName(const Response& reply) {
        auto json = nlohmann::json::parse(reply.body, nullptr, false);
        return json.is_object() && json.contains("error") ? json["error"].value("message", "") : "";
    }
    // The app API session that the identity token buys, or 0 when refused.
    long exchange(const std::string& idToken) {
        Request request;
        request.method = "POST";
        request.path = request.target = "/v3/login/firebase";
        request.body = nlohmann::json{{"id_token", idToken}, {"pp_hash", "p"}, {"tos_hash", "t"}}.dump();
        return sandbox->handle(std::move(request)).status;
    }

    const std::string demo{appapi::demoPhoneNumber};
    const std::string other = "+15555550123";
};

TEST_F(IdentityProvider, ADemoOrFreshCodeSignsInTheNumberItWasSentToOnceAndBuysAnAppSession) {
    platform::console::Capture console;
    auto demoSent = sendCode(demo);
    ASSERT_EQ(demoSent.status, 200);
    EXPECT_EQ(sentCode(demo), "123456") << "the demo number keeps its documented code";
    auto otherSent = sendCode(other);
    ASSERT_EQ(otherSent.status, 200);
    const auto code = sentCode(other);
    ASSERT_EQ(code.size(), 6u);
    EXPECT_NE(code, "123456");
    // The log and the state listing say that a code went out, never which.
    EXPECT_TRUE(console.contains("sandbox: the identity provider sent a code to the number ending 23"));
    EXPECT_FALSE(console.contains(code));
    const auto listing = listUsers(sandbox->database());
    EXPECT_NE(listing.find("code sent to " + other + " via identity provider"), std::string::npos) << listing;
    EXPECT_EQ(listing.find(code), std::string::npos) << listing;

    // The other number's code does not open the demo number's verification.
    EXPECT_EQ(errorName(signIn(sessionInfo(demoSent), code)), "INVALID_CODE");
    auto signedIn = signIn(sessionInfo(otherSent), code);
    ASSERT_EQ(signedIn.status, 200) << signedIn.body;
    const auto reply = nlohmann::json::parse(signedIn.body);
    EXPECT_EQ(reply.value("phoneNumber", ""), other);
    EXPECT_EQ(exchange(reply.value("idToken", "")), 200);
    EXPECT_EQ(errorName(signIn(sessionInfo(otherSent), code)), "INVALID_SESSION_INFO") << "a code is used once";
    EXPECT_EQ(exchange("made-up-token"), 401);
}

// Only a valid number written in E.164 gets a code: a trunk prefix kept
// after the country code, a number no phone has or one past the provider's
// test numbers is refused, and nothing is recorded for it.
TEST_F(IdentityProvider, OnlyAValidE164NumberGetsACode) {
    struct Case {
        const char* phone;
        bool taken;
    };
    const Case cases[] = {
        {"+442079460018", true},      {"+44 20 7946 0018", true},    {"+1 (650) 253-0000", true},
        {"+4915123456789", true},     {"+15555550100", true},        {"+1 555 555 9999", true},
        {"+4402079460018", false},    {"+44 020 7946 0018", false},  {"+444155550100", false},
        {"+16502530000123", false},   {"+1555555010", false},        {"+15555550100 ext. 1", false},
        {"+10155555550100", false},   {"+999123456", false},         {"+442079460018;ext=1", false},
        // Only the number as the app read it: no international prefix read
        // again, no digits of another script read as digits.
        {"+2348021234567", true},     {"0092348021234567", false},   {"009 234 802 123 4567", false},
        {"+\u0669\u0661\u0668\u0661\u0662\u0663\u0664\u0665\u0666\u0667\u0668\u0669", false},
        {"+\uFF14\uFF14\uFF12\uFF10\uFF17\uFF19\uFF14\uFF16\uFF10\uFF10\uFF11\uFF18", false},
    };
    for (const auto& c : cases) {
        uptime += std::chrono::seconds(30);  // the same number twice, written two ways
        auto reply = sendCode(c.phone);
        if (c.taken) {
            EXPECT_EQ(reply.status, 200) << c.phone << " " << reply.body;
        } else {
            EXPECT_EQ(errorName(reply), "INVALID_PHONE_NUMBER") << c.phone;
        }
    }
    std::vector<std::string> sent;
    for (const auto& row : sandbox->database().query("SELECT phone_number FROM identity_verifications ORDER BY phone_number")) {
        sent.push_back(Database::text(row[0]));
    }
    EXPECT_EQ(sent, (std::vector<std::string>{"+15555550100", "+15555559999", "+16502530000", "+2348021234567",
                                              "+442079460018", "+4915123456789"}));
}

TEST_F(IdentityProvider, ANewSendReplacesTheNumbersOutstandingCode) {
    auto first = sendCode(other);
    uptime += std::chrono::seconds(30);
    auto second = sendCode(other);
    EXPECT_EQ(errorName(signIn(sessionInfo(first), sentCode(other))), "INVALID_SESSION_INFO");
    EXPECT_EQ(signIn(sessionInfo(second), sentCode(other)).status, 200);
}

TEST_F(IdentityProvider, BadRequestsGetTheProvidersErrorNames) {
    struct Case {
        std::string path;
        nlohmann::json body;
        std::string error;
    };
    const std::string send = "/identitytoolkit/v1/accounts:sendVerificationCode";
    const std::string signInPath = "/identitytoolkit/v1/accounts:signInWithPhoneNumber";
    const Case cases[] = {
        {send, nlohmann::json::object(), "MISSING_PHONE_NUMBER"},
        {send, {{"phoneNumber", 15555550100}}, "MISSING_PHONE_NUMBER"},
        {send, {{"phoneNumber", "5555550100"}}, "INVALID_PHONE_NUMBER"},
        {send, {{"phoneNumber", "+1555abc0100"}}, "INVALID_PHONE_NUMBER"},
        {send, {{"phoneNumber", "+123456789012345678901"}}, "INVALID_PHONE_NUMBER"},
        {signInPath, {{"code", "123456"}}, "MISSING_SESSION_INFO"},
        {signInPath, {{"sessionInfo", "x"}}, "MISSING_CODE"},
        {signInPath, {{"sessionInfo", "unknown"}, {"code", "123456"}}, "INVALID_SESSION_INFO"},
    };
    for (const auto& c : cases) {
        auto reply = post(c.path, c.body);
        EXPECT_EQ(reply.status, 400) << c.body.dump();
        EXPECT_EQ(errorName(reply), c.error) << c.body.dump();
    }
    Request notJson;
    notJson.method = "POST";
    notJson.path = notJson.target = send;
    notJson.body = "{bad";
    EXPECT_EQ(errorName(sandbox->handle(std::move(notJson))), "MISSING_PHONE_NUMBER");
}

// Five wrong checks spend the code: even the right one is then refused, and
// the number's next code starts with none, nothing else affected.
TEST_F(IdentityProvider, FiveWrongCodesSpendTheCodeAndTheNextStartsAfresh) {
    auto sent = sendCode(other);
    const auto code = sentCode(other);
    const std::string wrong = code == "000000" ? "000001" : "000000";
    for (int i = 0; i < 5; ++i) EXPECT_EQ(errorName(signIn(sessionInfo(sent), wrong)), "INVALID_CODE");
    EXPECT_EQ(errorName(signIn(sessionInfo(sent), code)), "TOO_MANY_ATTEMPTS_TRY_LATER") << "even the right code";
    EXPECT_EQ(errorName(signIn(sessionInfo(sent), wrong)), "TOO_MANY_ATTEMPTS_TRY_LATER");
    EXPECT_NE(listUsers(sandbox->database()).find("failed_attempts=5"), std::string::npos)
        << listUsers(sandbox->database());
    EXPECT_EQ(sendCode(demo).status, 200) << "other numbers are not affected";
    uptime += std::chrono::seconds(30);
    auto again = sendCode(other);
    ASSERT_EQ(again.status, 200);
    EXPECT_EQ(errorName(signIn(sessionInfo(again), wrong)), "INVALID_CODE");
    EXPECT_EQ(signIn(sessionInfo(again), sentCode(other)).status, 200) << "the earlier checks were the old code's";
}

TEST_F(IdentityProvider, TheAppApiActivationCodeTakesFiveChecksToo) {
    const std::string path = "/v3/activate/" + percentEncode(other);
    ASSERT_EQ(request("GET", path + "/sms").status, 200);
    const auto code = sentCode(other);
    ASSERT_EQ(code.size(), 6u);
    const std::string wrong = code == "000000" ? "000001" : "000000";
    for (int i = 0; i < 5; ++i) EXPECT_EQ(request("POST", path, R"({"code":")" + wrong + R"("})").status, 401);
    EXPECT_EQ(request("POST", path, R"({"code":")" + code + R"("})").status, 429);
    EXPECT_NE(listUsers(sandbox->database()).find("code sent to " + other + " via app API (sms) failed_attempts=5"),
              std::string::npos)
        << listUsers(sandbox->database());
}

}  // namespace

namespace {

TEST_F(IdentityProvider, TheAppApiTakesTheNumbersDigitsWithOrWithoutThePlus) {
    ASSERT_EQ(request("GET", "/v3/activate/15555550123/sms").status, 200);
    const auto code = sentCode(other);
    ASSERT_EQ(code.size(), 6u) << "sent to the number with its plus";
    EXPECT_EQ(request("POST", "/v3/activate/15555550123", R"({"code":")" + code + R"("})").status,
              200);
    EXPECT_EQ(request("GET", "/v3/activate/1555abc0123/sms").status, 400);
    EXPECT_EQ(request("GET", "/v3/activate/12345/sms").status, 400);
    // The app API sends only to numbers that exist, as the identity provider
    // does: one written with its trunk prefix after the country code, or with
    // an extension glued on, gets no code and no account.
    ASSERT_EQ(request("GET", "/v3/activate/%2B442079460018/sms").status, 200);
    EXPECT_EQ(request("GET", "/v3/activate/%2B4402079460018/sms").status, 400);
    EXPECT_EQ(request("GET", "/v3/activate/16502530000123/sms").status, 400);
    EXPECT_EQ(request("GET", "/v3/activate/0092348021234567/sms").status, 400) << "no prefix is read again";
    EXPECT_EQ(request("GET", "/v3/activate/%E0%A5%AF%E0%A5%A7%E0%A5%AE%E0%A5%A7%E0%A5%A8%E0%A5%A9%E0%A5%AA%E0%A5%AB%E0%A5%AC%E0%A5%AD%E0%A5%AE%E0%A5%AF/sms").status, 400)
        << "nor digits of another script";
    EXPECT_FALSE(sandbox->database().queryOne("SELECT 1 FROM app_users WHERE phone_number = ?", {"+4402079460018"}));
}

}  // namespace

namespace {

// The sandbox on a clock the test moves, as the host moves the app's time.
class IdentityProviderOnTheSandboxClock : public IdentityProvider {
protected:
    void SetUp() override {
        IdentityProvider::SetUp();
        restartFreshWithClock([this] { return clock; });
    }
    /// The wall clock and the monotonic time move on together.
    void advance(std::chrono::seconds d) {
        clock += d;
        uptime += d;
    }
    std::chrono::system_clock::time_point clock = std::chrono::sys_days{std::chrono::December / 17 / 2026};
};

}  // namespace

// Ten minutes of the sandbox's monotonic time: a code checked
// at 9:59 signs in, one checked at 10:00 is expired, is not counted as a
// wrong code and is gone (asking again sends a new one). A code is used up
// by its sign-in, and another number's code is a wrong code.
TEST_F(IdentityProviderOnTheSandboxClock, ACodeExpiresAfterTenMinutesAndIsUsedOnce) {
    auto sent = sendCode(other);
    const auto code = sentCode(other);
    advance(std::chrono::seconds(599));
    auto signedIn = signIn(sessionInfo(sent), code);
    EXPECT_EQ(signedIn.status, 200) << signedIn.body;
    EXPECT_EQ(errorName(signIn(sessionInfo(sent), code)), "INVALID_SESSION_INFO") << "used once";

    sent = sendCode(other);
    const auto late = sentCode(other);
    advance(std::chrono::minutes(10));
    EXPECT_EQ(errorName(signIn(sessionInfo(sent), late)), "SESSION_EXPIRED");
    EXPECT_EQ(errorName(signIn(sessionInfo(sent), late)), "INVALID_SESSION_INFO") << "forgotten";
    EXPECT_EQ(listUsers(sandbox->database()).find("failed_attempts"), std::string::npos)
        << "an expired code is not a wrong one";

    auto mine = sendCode(other);
    sendCode(demo);
    EXPECT_EQ(errorName(signIn(sessionInfo(mine), sentCode(demo))), "INVALID_CODE") << "another number's code";
    EXPECT_EQ(signIn(sessionInfo(mine), sentCode(other)).status, 200);
}

// The provider's identity token buys sessions for an hour of the sandbox's
// time; the demo phone's documented token always.
TEST_F(IdentityProviderOnTheSandboxClock, AnIdentityTokenExpiresAfterAnHour) {
    auto sent = sendCode(other);
    auto signedIn = signIn(sessionInfo(sent), sentCode(other));
    ASSERT_EQ(signedIn.status, 200) << signedIn.body;
    const auto idToken = nlohmann::json::parse(signedIn.body).value("idToken", "");
    advance(std::chrono::minutes(59));
    EXPECT_EQ(exchange(idToken), 200);
    advance(std::chrono::minutes(1));
    EXPECT_EQ(exchange(idToken), 401);
    EXPECT_EQ(exchange("sandbox-demo-id-token"), 200);
}

TEST_F(IdentityProviderOnTheSandboxClock, TheAppApiCodeExpiresWithItsOwnAnswer) {
    const std::string path = "/v3/activate/" + percentEncode(other);
    const auto issued = [&] {
        return sandbox->deliveredCode(other).value_or("");
    };
    ASSERT_EQ(request("GET", path + "/sms").status, 200);
    auto code = issued();
    advance(std::chrono::minutes(10));
    auto expired = request("POST", path, R"({"code":")" + code + R"("})");
    EXPECT_EQ(expired.status, 410);
    EXPECT_NE(expired.body.find("expired"), std::string::npos) << expired.body;
    ASSERT_EQ(request("GET", path + "/sms").status, 200);
    code = issued();
    advance(std::chrono::minutes(10));
    EXPECT_EQ(request("POST", "/v3/login", R"({"code":")" + code + R"("})").status, 410);
    EXPECT_FALSE(sandbox->database().queryOne("SELECT 1 FROM app_activation_codes WHERE phone_number = ?", {other}))
        << "an expired code is forgotten";
}
