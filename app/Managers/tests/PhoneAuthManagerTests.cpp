// The phone authentication manager against the sandbox: the identity
// provider's path and the app API's activation-code path, chosen afresh on
// every call, and the error texts the screens show.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "QuorvoApp/DeveloperModeManager.hpp"
#include "QuorvoManagers/PhoneAuthManager.hpp"
#include "QuorvoSDK/ApiError.hpp"
#include "QuorvoSDK/Notifications.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "QuorvoSDK/SessionService.hpp"
#include "QuorvoSDK/testing/SDKTestSupport.hpp"
#include "platform/core/DeviceProfile.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/services/Crashlytics.hpp"
#include "platform/services/FirebaseAuth.hpp"
#include "platform/testing/World.hpp"
#include "sandbox/testing/TrustedSandbox.hpp"

using quorvo::managers::PhoneAuthManager;
using namespace std::chrono_literals;
namespace sdk = quorvo::sdk;
namespace svc = platform::services;

namespace {

// Sends and verifies sign-in codes through the shared phone authentication manager, with both the
// identity provider and the app API served by the sandbox. Each helper starts a call, runs the
// world until its completion has filled an Answer and returns that, so the tests read as plain
// steps. A verify depends on what the send before it left in the manager: the normalized number
// and, on the provider's path, the verification id. The developer mode switches between the two
// paths, and the clock is moved by hand to pass the limits. A last test checks the error mapping
// alone, without a server.
struct Answer {
    int calls = 0;
    bool success = false;
    PhoneAuthManager::ErrorPointer error;
    // Empty when there is no error, so a comparison with an expected text fails plainly instead of
    // reading through a null pointer.
    std::string text() const { return error ? error->localizedDescription() : std::string(); }
};

class PhoneAuthAgainstSandbox : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come first: the bundle and the provider's endpoint below are built from the
        // sandbox's address.
        sandbox.start(world);
        const auto dir = world.containerRoot().parent_path() / "bundle";
        std::filesystem::create_directories(dir);
        // Both addresses lead to the sandbox, so the app API's requests arrive there whichever
        // mode china() has set.
        std::ofstream(dir / "Info.json") << R"({"API URL":")" << sandbox->baseURL() << R"(","CHINESE API URL":")"
                                         << sandbox->baseURL() << R"("})";
        platform::Bundle::setMainBundlePath(dir);
        svc::Auth::setEndpoint(sandbox->baseURL());
    }

    // The completion writes into the caller's Answer by reference, so the Answer must outlive the
    // call; send() and verify() make sure of that by waiting before they return.
    PhoneAuthManager::Completion record(Answer& answer) {
        return [&answer](bool success, PhoneAuthManager::ErrorPointer error) {
            ++answer.calls;
            answer.success = success;
            answer.error = std::move(error);
        };
    }
    void wait(const Answer& answer) {
        ASSERT_TRUE(sdk::test::settleUntil(world, [&] { return answer.calls > 0; })) << "no answer came";
        // Running on until nothing is left gives a second completion the chance to show, and the
        // count would then be 2.
        world.runUntilIdle();
        EXPECT_EQ(answer.calls, 1);
    }
    Answer send(const std::string& number) {
        Answer answer;
        manager().sendCode(number, record(answer));
        wait(answer);
        return answer;
    }
    Answer verify(const std::string& code) {
        Answer answer;
        manager().verifyCode(code, "pp-hash", "tos-hash", record(answer));
        wait(answer);
        return answer;
    }
    // Reads the code last delivered to the number, in its form with the plus sign, or an empty
    // string when none was. activationCode() does the same; the two names only tell the reader
    // which path sent the code.
    std::string providerCode(const std::string& phone) {
        return sandbox->deliveredCode(phone).value_or("");
    }
    std::string activationCode(const std::string& phone) {
        return sandbox->deliveredCode(phone).value_or("");
    }
    // The chinese mode selects the app API's codes, production the identity provider's.
    static void china(bool on) {
        quorvo::app::DeveloperModeManager::setDeveloperMode(on ? quorvo::app::DeveloperMode::chinese
                                                               : quorvo::app::DeveloperMode::production);
    }
    static bool signedIn() { return sdk::QuorvoSDK::shared()->currentSession() != nullptr; }
    static PhoneAuthManager& manager() { return *PhoneAuthManager::shared(); }

    platform::test::World world;
    quorvo::sandbox::test::TrustedSandbox sandbox;
    // The same number as a user types it and as the sandbox files its codes. The manager holds a
    // third form, the digits alone: 15555550123.
    const std::string number = "+1 555-555-0123";
    const std::string phone = "+15555550123";
};

TEST_F(PhoneAuthAgainstSandbox, TheProvidersCodeSignsInAndTheTokenBuysAnAppSession) {
    // Counts from here, so it must exist before the sign-in that creates the session.
    sdk::test::NotificationCounter created(sdk::NotificationSessionCreated);
    auto sent = send(number);
    ASSERT_TRUE(sent.success) << sent.text();
    EXPECT_EQ(manager().normalizedPhoneNumber, "15555550123");
    ASSERT_TRUE(manager().firebaseVerificationId);
    // The normal case, against which the test with the launch argument stands.
    EXPECT_FALSE(svc::Auth::auth().settings()->isAppVerificationDisabledForTesting);

    const auto code = providerCode(phone);
    ASSERT_EQ(code.size(), 6u);
    auto verified = verify(code);
    EXPECT_TRUE(verified.success) << verified.text();
    EXPECT_EQ(verified.error, nullptr);
    EXPECT_TRUE(signedIn());
    EXPECT_EQ(created.count, 1);
    EXPECT_EQ(manager().firebaseVerificationId.has_value(), true) << "a verification leaves the fields as they are";
}

// Five wrong codes spend the code: even the right one then reads as the
// limit it is (no wait helps: a new code is asked for), and the next code
// signs in at its first try.
TEST_F(PhoneAuthAgainstSandbox, WrongCodesAreRefusedAndTheFifthSpendsTheCode) {
    ASSERT_TRUE(send(number).success);
    const auto code = providerCode(phone);
    // The delivered code could itself be 000000; the other value then keeps the guess wrong.
    const std::string wrong = code == "000000" ? "000001" : "000000";
    // The fifth wrong code still gets the ordinary text; that the code is spent only shows at the
    // next attempt, made with the right one.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(verify(wrong).text(), "Invalid verification code");
    auto spent = verify(code);
    EXPECT_FALSE(spent.success);
    EXPECT_EQ(spent.text(), "Too many attempts, try again later");
    EXPECT_FALSE(signedIn());
    EXPECT_FALSE(svc::Crashlytics::crashlytics().recordedErrors().empty()) << "provider errors are reported";
    // Thirty seconds must pass between two sends to one number, or the second is refused.
    world.advance(30s);
    ASSERT_TRUE(send(number).success);
    EXPECT_TRUE(verify(providerCode(phone)).success);
}

// A send refused by the number's limit says how long to wait, on both
// paths; it sent nothing, so the code of the send before still signs in
// (the identity provider's verification id is kept for it). Past the
// client's limit on wrong codes, the sign-in says its wait too.
TEST_F(PhoneAuthAgainstSandbox, ALimitedSendOrSignInSaysTheWaitAndTheEarlierCodeStillSignsIn) {
    for (const bool appApi : {false, true}) {
        SCOPED_TRACE(appApi ? "the app API's codes" : "the identity provider's codes");
        china(appApi);
        ASSERT_TRUE(send(number).success);
        const auto code = providerCode(phone);
        // Only 10 of the 30 seconds between sends have passed, so the refusal names the 20 that
        // are left.
        world.advance(10s);
        auto refused = send(number);
        EXPECT_FALSE(refused.success);
        EXPECT_EQ(refused.text(), "Too many attempts, try again in 20 seconds");
        // The code was read before the refused send, so this sign-in proves that the refusal left
        // the earlier one usable.
        auto verified = verify(code);
        EXPECT_TRUE(verified.success) << verified.text();
        // Signs out, so that the second pass starts without a session; the 30 seconds after it
        // clear the number's limit for its first send.
        sdk::QuorvoSDK::shared()->sessionService().deleteSession();
        world.advance(30s);
    }
    china(false);
    // Twenty wrong codes from this phone's address within five minutes, over
    // four codes: the address is locked, on every number.
    for (int i = 0; i < 20; ++i) {
        // A new code is needed at 0, 5, 10 and 15, because five wrong guesses spend one. The 31
        // seconds clear the send limit, and the whole loop stays well within five minutes.
        if (i % 5 == 0) {
            world.advance(31s);
            ASSERT_TRUE(send(number).success);
        }
        EXPECT_EQ(verify(providerCode(phone) == "000000" ? "000001" : "000000").text(), "Invalid verification code");
    }
    // The five minutes count from the last wrong code: one has passed, so the text below says 4.
    world.advance(std::chrono::minutes(1));
    // A number with no wrong guesses of its own: the send still works, and only the sign-in is
    // refused, by the lock on the address.
    ASSERT_TRUE(send("+1 555-555-0124").success);
    EXPECT_EQ(verify(providerCode("+15555550124")).text(), "Too many attempts, try again in 4 minutes");
    world.advance(std::chrono::minutes(4));
    // The same code as a moment ago, now accepted: the refusal did not spend it, and at about four
    // minutes it has not expired.
    EXPECT_TRUE(verify(providerCode("+15555550124")).success);
}

// A code sent more than ten minutes ago (by the sandbox's clock) is
// refused with its own text, not as a wrong code; a used code does not sign
// in again.
TEST_F(PhoneAuthAgainstSandbox, AnExpiredOrUsedCodeIsRefusedWithItsOwnText) {
    ASSERT_TRUE(send(number).success);
    const auto code = providerCode(phone);
    // Moves the send 600 seconds back in the sandbox's records, which ages the code by ten minutes
    // without moving the world's clock.
    sandbox->database().execute("UPDATE identity_verifications SET sent_at = sent_at - 600 WHERE phone_number = ?",
                                {phone});
    auto expired = verify(code);
    EXPECT_FALSE(expired.success);
    EXPECT_EQ(expired.text(), "The code has expired. Please request a new code");
    EXPECT_FALSE(signedIn());

    world.advance(30s);
    ASSERT_TRUE(send(number).success);
    ASSERT_TRUE(verify(providerCode(phone)).success);
    // Without signing out, the session of the good sign-in would still be there and the last check
    // could not show that no new one was made.
    sdk::QuorvoSDK::shared()->sessionService().deleteSession();
    // The answer is about the verification id and not the digits: the manager still holds the id
    // of the second send, which the sign-in above used up.
    EXPECT_EQ(verify(code).text(), "Invalid verificationID") << "the verification was used";
    EXPECT_FALSE(signedIn());
}

TEST_F(PhoneAuthAgainstSandbox, AFailedSendClearsTheEarlierVerificationId) {
    ASSERT_TRUE(send(number).success);
    // The letters are dropped and the digits 1555 remain, which the provider refuses as a number.
    auto refused = send("+1 555 abc");
    EXPECT_FALSE(refused.success);
    EXPECT_EQ(refused.text(), "Invalid phone number");
    // Unlike a send refused by the limit, which keeps the id, this one leaves none. The normalized
    // number is replaced all the same.
    EXPECT_FALSE(manager().firebaseVerificationId);
    EXPECT_EQ(manager().normalizedPhoneNumber, "1555");
    // The digits are those of the first, good send, so the failure comes from the missing id alone
    // and reads as the generic text.
    auto verified = verify(providerCode(phone));
    EXPECT_EQ(verified.text(),
              "An error occurred\nCODE: 6\nERROR: We had an issue processing the data received from the server.");
    EXPECT_FALSE(signedIn());
}

TEST_F(PhoneAuthAgainstSandbox, TheUITestingArgumentTurnsAppVerificationOffForTheSend) {
    // Set before the send, which is when the argument takes effect on the provider's settings.
    platform::updateDeviceProfile([](platform::DeviceProfile& p) { p.launchArguments = {"--uitesting"}; });
    send(number);
    EXPECT_TRUE(svc::Auth::auth().settings()->isAppVerificationDisabledForTesting);
}

TEST_F(PhoneAuthAgainstSandbox, WithoutAnEndpointTheProviderAnswersWithTheNetworkText) {
    // Takes back the endpoint that SetUp gave the provider.
    svc::Auth::setEndpoint("");
    EXPECT_EQ(send(number).text(), "Network error, Please try again later");
}

TEST_F(PhoneAuthAgainstSandbox, TheBackendPathAsksForAnSmsWithTheDigitsAndConsentsBeforeVerifying) {
    china(true);
    ASSERT_TRUE(send(number).success);
    world.advance(30s);
    Answer resent;
    // The resend takes its own number and replaces the stored one. Without a leading 1 it stays at
    // ten digits: normalizing removes characters but adds no country code.
    manager().resendCode("(555) 555-0123", record(resent));
    wait(resent);
    EXPECT_EQ(manager().normalizedPhoneNumber, "5555550123");
    world.advance(30s);
    // The resend left another number in the manager, and the verify uses the stored one, so the
    // first number has to be sent again before its code can be used.
    ASSERT_TRUE(send(number).success);
    const auto code = activationCode(phone);
    ASSERT_EQ(code.size(), 6u);
    // Drops the requests of the sends, so that the list below starts with the verify.
    sandbox->clearReceivedRequests();
    auto verified = verify(code);
    EXPECT_TRUE(verified.success) << verified.text();
    EXPECT_TRUE(signedIn());
    std::vector<std::string> paths;
    for (const auto& request : sandbox->receivedRequests()) paths.push_back(request.method + " " + request.path);
    // Guards the next check, which takes the first two elements and needs them to exist.
    ASSERT_GE(paths.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(paths.begin(), paths.begin() + 2),
              (std::vector<std::string>{"PUT /v3/consent", "POST /v3/activate/15555550123"}))
        << "the consent first; the new session's own requests follow";
    for (const auto& request : sandbox->receivedRequests()) EXPECT_FALSE(request.path.ends_with("/call"));
}

TEST_F(PhoneAuthAgainstSandbox, TheBackendPathPassesTheServicesErrorsUnchanged) {
    china(true);
    EXPECT_EQ(verify("123456").text(), "We could not authenticate this request.") << "no number sent yet";
    // "abc" has no digits, so the number becomes empty and is still sent on; the refusal is the
    // service's, not a check in the manager.
    EXPECT_EQ(send("abc").text(), "Something wrong happened") << "an empty number is refused by the service";
    EXPECT_EQ(manager().normalizedPhoneNumber, "");
    EXPECT_EQ(verify("123456").text(), "We could not authenticate this request.") << "an empty number";
    ASSERT_TRUE(send(number).success);
    auto wrong = verify(activationCode(phone) == "000000" ? "000001" : "000000");
    EXPECT_FALSE(wrong.success);
    EXPECT_EQ(wrong.text(), "Invalid activation code");
    // On the provider's path the same kind of refusal is recorded; here the service's error
    // reaches the caller as it came.
    EXPECT_TRUE(svc::Crashlytics::crashlytics().recordedErrors().empty()) << "nothing is mapped or reported here";
}

TEST_F(PhoneAuthAgainstSandbox, ThePathIsChosenAgainForTheVerify) {
    ASSERT_TRUE(send(number).success);  // the provider sent a code
    china(true);
    // The right digits, but offered to the other service: the mode is read at the verify and not
    // remembered from the send.
    EXPECT_EQ(verify(providerCode(phone)).text(), "Invalid activation code") << "the app API sent no code";
    china(false);
    // Back on the provider's path without an id, the verify fails with the generic text before any
    // code could count.
    manager().firebaseVerificationId.reset();
    EXPECT_EQ(verify("123456").text(),
              "An error occurred\nCODE: 6\nERROR: We had an issue processing the data received from the server.");
}

// Calls the mapping directly with made-up errors, so it needs a world but no sandbox. Every error
// given here except null is mapped and also recorded, which the last line counts.
TEST(PhoneAuthErrors, EachProviderCodeHasItsTextAndOthersTheGenericOne) {
    platform::test::World world;
    struct Case {
        long code;
        const char* text;
    };
    const Case cases[] = {
        {17005, "Your account has been disabled. Please contact support"},
        {17010, "Too many attempts, try again later"},
        {17052, "Too many attempts, try again later"},
        {17020, "Network error, Please try again later"},
        {17041, "Invalid phone number"},
        {17042, "Invalid phone number"},
        {17043, "Invalid verification code"},
        {17044, "Invalid verification code"},
        {17045, "Invalid verificationID"},
        {17046, "Invalid verificationID"},
        {17051, "The code has expired. Please request a new code"},
    };
    for (const auto& c : cases) {
        auto error = std::make_shared<platform::Error>("FIRAuthErrorDomain", c.code);
        auto mapped = PhoneAuthManager::handleFirebaseAuthError(error);
        ASSERT_TRUE(mapped);
        // The mapped error must be the SDK's own type, not just any error with the right text, so
        // that callers can look at its kind.
        auto* api = dynamic_cast<const sdk::ApiError*>(mapped.get());
        ASSERT_TRUE(api);
        EXPECT_EQ(api->kind(), sdk::ApiError::Kind::failure);
        EXPECT_EQ(mapped->localizedDescription(), c.text) << c.code;
    }
    // No error in gives no error out, and nothing is recorded for it.
    EXPECT_EQ(PhoneAuthManager::handleFirebaseAuthError(nullptr), nullptr);

    auto unknown = std::make_shared<platform::Error>(
        "FIRAuthErrorDomain", 17999,
        platform::Error::UserInfo{{std::string(platform::NSLocalizedDescriptionKey), platform::JSONNode("Boom")}});
    // A code outside the table keeps its number and its own description inside the generic text,
    // so neither is lost.
    EXPECT_EQ(PhoneAuthManager::handleFirebaseAuthError(unknown)->localizedDescription(),
              "An error occurred\nCODE: 17999\nERROR: Boom");
    EXPECT_TRUE(world.console().contains("FirebaseAuthError "));
    // An error that did not come from the provider gets the same generic form, with its own code
    // and text.
    auto notAuthenticated = PhoneAuthManager::handleFirebaseAuthError(
        std::make_shared<sdk::ApiError>(sdk::ApiError::Kind::notAuthenticated));
    EXPECT_EQ(notAuthenticated->localizedDescription(),
              "An error occurred\nCODE: 5\nERROR: We could not authenticate this request.");
    // A limit with the provider's or the app API's wait reads with it.
    struct Limit {
        std::shared_ptr<platform::Error> error;
        const char* text;
    };
    // The last argument is the wait in seconds, and the text picks the unit. 1 gives the singular
    // "1 second"; 3599 is 59.98 minutes and is rounded up to 60 minutes, not turned into an hour;
    // 86400 / 3600 gives 24 hours. The last entry has its 300 seconds already worded by the
    // session service, as 5 minutes.
    const Limit limits[] = {
        {std::make_shared<platform::Error>(svc::makeAuthError(svc::AuthErrorCode::tooManyRequests, "", 1)),
         "Too many attempts, try again in 1 second"},
        {std::make_shared<platform::Error>(svc::makeAuthError(svc::AuthErrorCode::quotaExceeded, "", 3599)),
         "Too many attempts, try again in 60 minutes"},
        {std::make_shared<platform::Error>(svc::makeAuthError(svc::AuthErrorCode::tooManyRequests, "", 86400)),
         "Too many attempts, try again in 24 hours"},
        {std::make_shared<platform::Error>(sdk::SessionService::makeError(
             sdk::SessionService::tooManyAttemptsCode, sdk::SessionService::tooManyAttemptsText(300))),
         "Too many attempts, try again in 5 minutes"},
    };
    for (const auto& limit : limits) {
        EXPECT_EQ(PhoneAuthManager::handleFirebaseAuthError(limit.error)->localizedDescription(), limit.text);
    }
    const auto recorded = svc::Crashlytics::crashlytics().recordedErrors();
    // 11 table cases, the unknown and the unauthenticated error, and 4 limits make 17. A new
    // mapping call above has to be added to this sum.
    EXPECT_EQ(recorded.size(), std::size(cases) + 2 + std::size(limits)) << "every mapped error is reported";
}

}  // namespace
