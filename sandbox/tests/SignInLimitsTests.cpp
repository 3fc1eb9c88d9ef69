// Guessing codes and pumping sends against the sandbox: wrong codes count
// against the code they were tried on and the client's address (the
// code-only login's in all too), sends per number, per client and in all;
// past a limit the path refuses with the wait, on the sandbox's monotonic
// time, whatever its wall clock does.
#include <gtest/gtest.h>

#include "platform/foundation/NlohmannJSON.hpp"

#include <strings.h>

#include <chrono>
#include <map>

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
        restart();
    }
    void restart() {
        restartFreshWithClock([this] { return now; });
    }
    /// Both clocks move on by `d`.
    void advance(std::chrono::seconds d) {
        now += d;
        uptime += d;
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
    std::string sendActivationCode(const std::string& phone, const std::string& client = "") {
        EXPECT_EQ(from(client, "GET", "/v3/activate/" + phone + "/sms").status, 200);
        return sandbox->deliveredCode(phone).value_or("");
    }
    Response activate(const std::string& client, const std::string& code) {
        return from(client, "POST", "/v3/activate/" + phone, {{"code", code}});
    }
    /// The identity provider's send: its session info, the code in the inbox.
    std::pair<std::string, std::string> sendProviderCode(const std::string& client = "") {
        const auto sent =
            from(client, "POST", "/identitytoolkit/v1/accounts:sendVerificationCode", {{"phoneNumber", phone}});
        EXPECT_EQ(sent.status, 200) << sent.body;
        return {nlohmann::json::parse(sent.body).value("sessionInfo", ""), sandbox->deliveredCode(phone).value_or("")};
    }
    Response providerSignIn(const std::string& client, const std::string& sessionInfo, const std::string& code) {
        return from(client, "POST", "/identitytoolkit/v1/accounts:signInWithPhoneNumber",
                    {{"sessionInfo", sessionInfo}, {"code", code}});
    }
    static std::optional<std::string> retryAfter(const Response& reply) {
        for (const auto& [name, value] : reply.headers) {
            if (strcasecmp(name.c_str(), "Retry-After") == 0) return value;
        }
        return std::nullopt;
    }
    static std::string providerError(const Response& reply) {
        const auto body = nlohmann::json::parse(reply.body, nullptr, false);
        if (!body.is_object() || !body.contains("error") || !body["error"].is_object()) return "";
        return body["error"].value("message", "");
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
        restart();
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
        EXPECT_EQ(retryAfter(reply), std::to_string(smscodes::clientLockoutSeconds)) << c.path;
    }
    const auto provider = from("10.0.0.9", "POST", "/identitytoolkit/v1/accounts:signInWithPhoneNumber",
                               {{"sessionInfo", sessionInfo}, {"code", providerCode}});
    EXPECT_EQ(provider.status, 400);
    EXPECT_EQ(nlohmann::json::parse(provider.body)["error"]["message"], "TOO_MANY_ATTEMPTS_TRY_LATER");
    // Another address is not locked out by this one.
    EXPECT_EQ(from("10.0.0.10", "POST", "/v3/login/firebase", {{"id_token", "sandbox-demo-id-token"}}).status, 200);
}

// Over HTTPS the client is the peer's address, whatever the request says
// of itself: twenty wrong codes from loopback, each naming another address
// in X-Forwarded-For, X-Real-IP or Forwarded, lock loopback out, while a
// caller with another address is not.
TEST_F(SignInLimits, OverHttpsTheClientIsThePeersAddressWhateverTheHeadersSay) {
    const std::string body = nlohmann::json{{"code", wrongFor(sendActivationCode(phone))}}.dump();
    for (int i = 0; i < smscodes::maxFailedAttemptsPerClient; ++i) {
        const auto other = "203.0.113." + std::to_string(i);
        const std::vector<std::string> claims[] = {{"X-Forwarded-For: " + other},
                                                   {"X-Real-IP: " + other},
                                                   {"Forwarded: for=" + other + ";proto=https"}};
        ASSERT_EQ(test::httpsExchange(*sandbox, "POST", sandbox->baseURL() + "/v3/login", body, claims[i % 3]).status,
                  401);
        EXPECT_EQ(sandbox->receivedRequests().back().clientAddress, "127.0.0.1");
    }
    const auto refused = test::httpsExchange(*sandbox, "POST", sandbox->baseURL() + "/v3/login", body,
                                             {"X-Forwarded-For: 198.51.100.1", "X-Real-IP: 198.51.100.2"});
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.body, tooMany);
    EXPECT_EQ(refused.header("Retry-After"), std::to_string(smscodes::clientLockoutSeconds));
    EXPECT_EQ(login("", nlohmann::json::parse(body)["code"]).status, 401);
}

// A code takes five checks on every number-bound path: then even the right
// code is refused (no wait helps: a new code must be asked for), and the
// next code, which nobody tried, signs in at its first check. The number
// itself is never locked, and a wrong code with no code out counts against
// the client only.
TEST_F(SignInLimits, WrongCodesSpendTheCodeNotTheNumber) {
    // The app API's activation, then the code-only login of that code.
    auto code = sendActivationCode(phone);
    for (int i = 0; i < smscodes::maxChecksPerCode; ++i) EXPECT_EQ(activate("10.0.0.1", wrongFor(code)).status, 401);
    for (const auto& reply : {activate("10.0.0.2", code), login("10.0.0.2", code)}) {
        EXPECT_EQ(reply.status, 429);
        EXPECT_EQ(reply.body, R"({"code":429,"message":"Too many attempts, ask for a new code"})");
        EXPECT_EQ(retryAfter(reply), std::nullopt);
    }
    advance(std::chrono::seconds(30));
    code = sendActivationCode(phone);
    EXPECT_EQ(activate("10.0.0.1", code).status, 200) << "the new code at its first check";

    // The identity provider: its session's code likewise.
    auto [sessionInfo, providerCode] = sendProviderCode();
    for (int i = 0; i < smscodes::maxChecksPerCode; ++i) {
        EXPECT_EQ(providerError(providerSignIn("10.0.0.3", sessionInfo, wrongFor(providerCode))), "INVALID_CODE");
    }
    const auto spent = providerSignIn("10.0.0.4", sessionInfo, providerCode);
    EXPECT_EQ(providerError(spent), "TOO_MANY_ATTEMPTS_TRY_LATER");
    EXPECT_EQ(retryAfter(spent), std::nullopt);
    advance(std::chrono::seconds(30));
    std::tie(sessionInfo, providerCode) = sendProviderCode();
    EXPECT_EQ(providerSignIn("10.0.0.3", sessionInfo, providerCode).status, 200);

    // No code out: wrong tries at the number lock no one but their sender.
    for (int i = 0; i < smscodes::maxFailedAttemptsPerClient; ++i) {
        EXPECT_EQ(activate("10.0.0.5", guess(i)).status, 401);
    }
    EXPECT_EQ(activate("10.0.0.5", guess(99)).status, 429);
    advance(std::chrono::seconds(30));
    EXPECT_EQ(activate("10.0.0.6", sendActivationCode(phone)).status, 200);
}

// Strangers from many addresses guess for an hour: at a high rate at the
// number before its owner asks and at the code-only login throughout (past
// the limit in all), at a low rate (fewer than five a code's life) at the
// number once a code is out. The owner, asking now and then on each path,
// signs in at the first try every time.
TEST_F(SignInLimits, StrangersGuessingForAnHourCannotKeepTheOwnerOut) {
    const std::string owner = "192.0.2.7";
    int strangerTries = 0;
    auto stranger = [&] {
        return "10.7." + std::to_string(strangerTries / 200 % 250) + "." + std::to_string(strangerTries % 200);
    };
    // A guess that is not the code in the owner's inbox (a lucky guess is
    // the one chance in a million the limits leave, not what is tested).
    auto strangerGuess = [&] {
        const auto inbox = sandbox->deliveredCode(phone);
        return guess(strangerTries) == inbox ? wrongFor(*inbox) : guess(strangerTries);
    };
    std::map<int, std::string> ownerSignsIn = {{10, "activation"}, {15, "provider"}, {25, "login"},
                                               {40, "activation"}, {45, "provider"}, {55, "login"}};
    int signedIn = 0;
    for (int minute = 0; minute < 60; ++minute) {
        SCOPED_TRACE("minute " + std::to_string(minute));
        for (int i = 0; i < 30; ++i, ++strangerTries) {
            EXPECT_NE(login(stranger(), strangerGuess()).status, 200);
            // Before the owner's first code, as fast as they like.
            if (minute < 10) {
                EXPECT_NE(activate(stranger(), strangerGuess()).status, 200);
            }
        }
        // After it, one try every three minutes at the number, on both paths.
        if (minute >= 10 && minute % 3 == 0) {
            ++strangerTries;
            EXPECT_NE(activate(stranger(), strangerGuess()).status, 200);
            ++strangerTries;
            EXPECT_NE(from(stranger(), "POST", "/identitytoolkit/v1/accounts:signInWithPhoneNumber",
                           {{"sessionInfo", "0"}, {"code", strangerGuess()}})
                          .status,
                      200);
        }
        if (auto path = ownerSignsIn.find(minute); path != ownerSignsIn.end()) {
            SCOPED_TRACE(path->second);
            if (path->second == "provider") {
                const auto [sessionInfo, code] = sendProviderCode(owner);
                EXPECT_EQ(providerSignIn(owner, sessionInfo, code).status, 200);
            } else {
                const auto code = sendActivationCode(phone, owner);
                // The code waits a minute in the inbox while strangers go on.
                for (int i = 0; i < 30; ++i, ++strangerTries) EXPECT_NE(login(stranger(), strangerGuess()).status, 200);
                EXPECT_NE(activate(stranger(), wrongFor(code)).status, 200);
                EXPECT_EQ((path->second == "login" ? login(owner, code) : activate(owner, code)).status, 200);
            }
            ++signedIn;
        }
        advance(std::chrono::minutes(1));
    }
    EXPECT_EQ(signedIn, 6);
    EXPECT_GT(strangerTries, 1'900);
}

// A lock is never stretched by tries made during it, and it runs on the
// sandbox's monotonic time: the wall clock set back an hour and forward an
// hour and ten seconds, or a year on, neither ends it nor makes it longer.
// Tries every 59 seconds during the lock, the user's own code signs in the
// moment it ends.
TEST_F(SignInLimits, ALockRunsOnMonotonicTimeAndTriesDuringItDoNotStretchIt) {
    using std::chrono::seconds;
    const auto code = sendActivationCode(phone);
    for (int i = 0; i < smscodes::maxFailedAttemptsPerClient; ++i) login("10.0.0.1", wrongFor(code));
    struct Move {
        std::chrono::system_clock::duration wall;
        const char* what;
    };
    std::int64_t waited = 0;
    for (const auto& move : {Move{-std::chrono::hours(1), "back an hour"},
                             Move{std::chrono::hours(1) + seconds(10), "forward an hour and ten seconds"},
                             Move{std::chrono::hours(24 * 365), "a year on"}, Move{{}, "as it was"},
                             Move{{}, "as it was"}}) {
        SCOPED_TRACE(move.what);
        now += move.wall;
        const auto reply = login("10.0.0.1", code);
        ASSERT_EQ(reply.status, 429);
        EXPECT_EQ(retryAfter(reply), std::to_string(smscodes::clientLockoutSeconds - waited));
        advance(seconds(59));
        waited += 59;
    }
    advance(seconds(smscodes::clientLockoutSeconds - waited));
    EXPECT_EQ(login("10.0.0.1", code).status, 200) << "the user's own code once the lock is over";
}

// Sends to one number: 200 requests at once send one text; then a text
// every 30 seconds, five an hour and ten a day, each refusal 429 with the
// wait after which the next send is taken, whatever the wall clock does. A
// refused send changes nothing: the code out stays the one that signs in.
TEST_F(SignInLimits, SendsToANumberAreLimitedAndARefusalSaysTheWait) {
    int texts = 0;
    sandbox.reset();
    std::filesystem::remove_all(dir);
    Options options{dir, 0, true};
    options.clock = [this] { return now; };
    options.uptime = [this] { return uptime; };
    options.onCodeSent = [&](const std::string&, const std::string&) { ++texts; };
    sandbox = std::make_unique<Sandbox>(std::move(options));
    sandbox->start();

    const auto path = "/v3/activate/" + phone + "/sms";
    for (int i = 0; i < 200; ++i) from("10.0.0." + std::to_string(i), "GET", path);
    EXPECT_EQ(texts, 1);
    const auto first = sandbox->deliveredCode(phone);
    const auto refused = from("10.0.1.1", "GET", path);
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.body, tooMany);
    EXPECT_EQ(retryAfter(refused), "30");
    EXPECT_EQ(sandbox->deliveredCode(phone), first) << "a refused send is not a text";

    // Two days, asking again each time the wait is over; the wall clock
    // swings back and forth meanwhile.
    std::vector<std::int64_t> sentAt{0};
    std::int64_t elapsed = 0;
    for (int ask = 0; elapsed < 2 * 86400; ++ask) {
        now += (ask % 2 ? 1 : -1) * std::chrono::hours(3);
        const auto reply = from("10.0.2." + std::to_string(ask % 200), "GET", path);
        if (reply.status == 200) {
            sentAt.push_back(elapsed);
            continue;
        }
        ASSERT_EQ(reply.status, 429);
        const auto wait = std::stoll(retryAfter(reply).value_or("0"));
        ASSERT_GT(wait, 0);
        advance(std::chrono::seconds(wait));
        elapsed += wait;
        ASSERT_EQ(from("10.0.3.1", "GET", path).status, 200) << "taken once the wait is over, at " << elapsed;
        sentAt.push_back(elapsed);
    }
    for (std::size_t i = 0; i < sentAt.size(); ++i) {
        auto within = [&](std::int64_t window) {
            return std::count_if(sentAt.begin() + i, sentAt.end(), [&](auto t) { return t < sentAt[i] + window; });
        };
        EXPECT_LE(within(30), 1);
        EXPECT_LE(within(3600), 5);
        EXPECT_LE(within(86400), 10);
    }
    EXPECT_EQ(std::count_if(sentAt.begin(), sentAt.end(), [](auto t) { return t < 2 * 86400; }), 20)
        << "ten a day for two days";
    EXPECT_EQ(texts, static_cast<int>(sentAt.size()));
    EXPECT_EQ(activate("10.0.3.2", *sandbox->deliveredCode(phone)).status, 200);
}

// The send log is there to count, not to tell: it keeps no number asked for
// nor any address that asked, on either sender.
TEST_F(SignInLimits, TheSendLogKeepsNoNumberOrAddressInTheClear) {
    sendActivationCode(phone, "203.0.113.7");
    sendProviderCode("203.0.113.7");
    const auto rows = sandbox->database().query("SELECT subject FROM sms_sends");
    ASSERT_EQ(rows.size(), 6u) << "the number, the client and in all, for each sender";
    for (const auto& row : rows) {
        const auto subject = Database::text(row[0]);
        for (const std::string& clear : {phone, phone.substr(1), std::string("5550123"), std::string("203.0.113.7")}) {
            EXPECT_EQ(subject.find(clear), std::string::npos) << subject;
        }
    }
    EXPECT_EQ(from("198.51.100.1", "GET", "/v3/activate/" + phone + "/sms").status, 429) << "and still counts";
}

// 10,000 sends spread over 1,000 numbers from a hundred addresses, on both
// senders, over an hour: the client's and the all-in limits hold the texts
// to what they allow (the provider answers QUOTA_EXCEEDED past its quota),
// nothing else is sent, and the sandbox answers ordinary requests over
// HTTPS throughout.
TEST_F(SignInLimits, TenThousandSendsOverAThousandNumbersAreHeldToTheLimits) {
    std::map<std::string, int> texts;
    sandbox.reset();
    std::filesystem::remove_all(dir);
    Options options{dir, 0, true};
    options.clock = [this] { return now; };
    options.uptime = [this] { return uptime; };
    options.onCodeSent = [&](const std::string& number, const std::string&) { ++texts[number]; };
    sandbox = std::make_unique<Sandbox>(std::move(options));
    sandbox->start();

    int sent = 0, quota = 0, tooManyAtProvider = 0, tooManyAtApi = 0;
    for (int i = 0; i < 10'000; ++i) {
        const auto number = "+1555555" + std::to_string(1000 + i % 1000);
        const auto client = "10.8.0." + std::to_string(i % 100);
        if (i % 2) {
            const auto reply = from(client, "GET", "/v3/activate/" + number + "/sms");
            if (reply.status == 200) ++sent;
            else if (reply.status == 429 && retryAfter(reply)) ++tooManyAtApi;
        } else {
            const auto reply =
                from(client, "POST", "/identitytoolkit/v1/accounts:sendVerificationCode", {{"phoneNumber", number}});
            const auto error = providerError(reply);
            if (reply.status == 200) ++sent;
            else if (error == "QUOTA_EXCEEDED" && retryAfter(reply)) ++quota;
            else if (error == "TOO_MANY_ATTEMPTS_TRY_LATER" && retryAfter(reply)) ++tooManyAtProvider;
        }
        if (i % 1000 == 999) {
            EXPECT_EQ(test::httpsExchange(*sandbox, "GET", sandbox->baseURL() + "/v3/banner").status, 200);
            advance(std::chrono::minutes(6));
        }
    }
    int textsSent = 0;
    for (const auto& [number, count] : texts) textsSent += count;
    EXPECT_EQ(textsSent, sent);
    EXPECT_EQ(sent + quota + tooManyAtProvider + tooManyAtApi, 10'000) << "every refusal says the wait";
    // An hour: at most what a sender sends in all in an hour.
    EXPECT_LE(sent, 2 * smscodes::sendsInAll[0].count);
    EXPECT_GT(quota, 0);
    EXPECT_GT(tooManyAtApi, 0);
}

// The code of a number whose account went is forgotten with it: it signs in
// nothing, counts as a wrong code, and the phone's inbox no longer shows it.
TEST_F(SignInLimits, TheCodeOfARemovedNumberIsAWrongCode) {
    const auto first = sendActivationCode(phone);
    const auto token = login("", first).body;
    ASSERT_EQ(token.size(), 64u);
    advance(std::chrono::seconds(30));
    const auto pending = sendActivationCode(phone);
    ASSERT_EQ(test::handleInProcess(*sandbox, "DELETE", "/v3/account?token=" + token).status, 200);
    EXPECT_EQ(sandbox->deliveredCode(phone), std::nullopt);
    EXPECT_EQ(login("", pending).status, 401);
    EXPECT_EQ(activate("", pending).status, 401);
    EXPECT_EQ(appapi::userWithPhoneNumber(*sandbox, phone), std::nullopt);
}

}  // namespace
