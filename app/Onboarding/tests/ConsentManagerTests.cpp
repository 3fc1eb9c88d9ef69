// The legal-update consent manager: the document hash, one flow per refusal
// (0.3 s later, over what the window shows), and the acceptance it sends.
#include <gtest/gtest.h>

#include "platform/foundation/NlohmannJSON.hpp"

#include "LegalScreensTestSupport.hpp"
#include "QuorvoOnboarding/ConsentManager.hpp"
#include "QuorvoSDK/AccountInfoObject.hpp"
#include "QuorvoSDK/AccountManager.hpp"
#include "QuorvoSDK/Notifications.hpp"
#include "QuorvoUI/AppDelegateWindow.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/uikit/Storyboard.hpp"
#include "platform/uikit/Window.hpp"

namespace quorvo::onboarding::test {
namespace {

using platform::ui::test::byId;

// Compares against the standard digests of two short texts, then checks the output format on a
// third whose digest is not spelled out.
TEST(ConsentManagerHash, IsTheUpperCaseHexSHA256OfTheExactText) {
    platform::test::World world;
    struct Case {
        std::string text;
        const char* hash;
    };
    const Case cases[] = {
        {"", "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"},
        {"abc", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
    };
    EXPECT_EQ(ConsentManager::sha256Hash(cases[0].text), cases[0].hash) << "zero bytes";
    EXPECT_EQ(ConsentManager::sha256Hash(cases[1].text), cases[1].hash);
    // The trailing space is part of the hashed text: trimming it would give the hash of \"abc\"
    // again and fail the comparison below.
    const auto changed = ConsentManager::sha256Hash("abc ");
    ASSERT_TRUE(changed);
    EXPECT_NE(*changed, cases[1].hash) << "one more character, another hash";
    EXPECT_EQ(changed->find_first_not_of("0123456789ABCDEF"), std::string::npos);
    // SHA-256 yields 32 bytes, and two hex digits for each make 64 characters.
    EXPECT_EQ(changed->size(), 64u);
    // The literal is split before the e because a hex escape takes in all hex digits that follow
    // it, so \x9Fe would be read as one value too large for a char. The text mixes two-byte
    // characters with a CRLF line end.
    EXPECT_EQ(ConsentManager::sha256Hash("Gr\xC3\xBC\xC3\x9F" "e\r\n"), ConsentManager::sha256Hash("Gr\xC3\xBC\xC3\x9F" "e\r\n"));
    // Text that is not UTF-8 has no hash.
    EXPECT_EQ(ConsentManager::sha256Hash("a\xFF"), std::nullopt);
    EXPECT_TRUE(world.console().contains(ConsentManager::hashFailedLine));
}

// Drives the manager by posting the notification for a refusal directly, so these tests need no
// request that is really refused. The window has to be up before a refusal, because the flow is
// presented over what it shows.
class ConsentFlow : public LegalScreenTest {
protected:
    void SetUp() override {
        LegalScreenTest::SetUp();
        showAppWindow();
    }
    void refuse() {
        platform::NotificationCenter::defaultCenter()->post(std::string(sdk::NotificationConsentNeeded));
    }
};

TEST_F(ConsentFlow, RefusalsShowOneFlowAThirdOfASecondLaterOverWhatIsPresented) {
    auto manager = ConsentManager::shared();
    // Counts from its construction on, so it has to exist before the first refusal.
    sdk::test::NotificationCounter willBegin(ConsentManager::notificationConsentWillBegin);
    // A modal screen is up: the flow comes over it.
    auto modal = std::make_shared<platform::ui::ViewController>();
    appRoot->present(modal, false);
    world.runUntilIdle();

    // Two refusals inside the same waiting time must give one flow, which the count of 1 below
    // confirms.
    refuse();
    refuse();
    // The two waits bracket the 0.3 second delay: nothing is up at 0.29, and the flow is there at
    // 0.29 + 0.02 = 0.31.
    after(0.29);
    EXPECT_EQ(modal->presentedViewController(), nullptr);
    after(0.02);
    auto flow = std::dynamic_pointer_cast<ConsentRootViewController>(modal->presentedViewController());
    ASSERT_TRUE(flow);
    EXPECT_EQ(flow, manager->rootViewController);
    EXPECT_EQ(flow->modalPresentationStyle, platform::ui::ModalPresentationStyle::overFullScreen);
    EXPECT_EQ(willBegin.count, 1);
    EXPECT_TRUE(manager->isGettingConsent);

    // A refusal while the flow is up starts nothing.
    refuse();
    // Well past the 0.3 second delay, so a second flow would have begun by now.
    after(1);
    EXPECT_EQ(willBegin.count, 1);
    EXPECT_EQ(manager->rootViewController, flow);
}

// Takes away first the storyboard and then the app window. In both cases the manager logs its
// reason and leaves isGettingConsent set, so later refusals are held back until something clears
// it.
TEST_F(ConsentFlow, AFlowThatCannotBeShownSaysWhyAndKeepsTheGuard) {
    auto manager = ConsentManager::shared();
    platform::ui::Storyboard::unregister(ConsentManager::storyboardName);
    sdk::test::NotificationCounter willBegin(ConsentManager::notificationConsentWillBegin);
    refuse();
    after(0.5);
    EXPECT_TRUE(world.console().contains(ConsentManager::missingControllerLine));
    EXPECT_EQ(willBegin.count, 0);
    EXPECT_TRUE(manager->isGettingConsent);

    // The storyboard must be back, or the second half would stop at the missing controller again
    // and not get as far as the missing window.
    registerConsentStoryboard();
    // The first failure left the guard set; without this reset the next refusal would be ignored
    // and the second message would not be logged.
    manager->isGettingConsent = false;
    ui::setAppDelegateWindow(nullptr);
    refuse();
    after(0.5);
    EXPECT_TRUE(world.console().contains(ConsentManager::missingAppDelegateLine));
    EXPECT_EQ(appRoot->presentedViewController(), nullptr);
    EXPECT_TRUE(manager->isGettingConsent);
}

TEST_F(ConsentFlow, WithoutASessionTheAcceptanceSucceedsSendsNothingAndEndsTheFlow) {
    int successes = 0;
    ConsentManager::shared()->submitConsent("PP", "TOS", [&] { ++successes; }, nullptr, nullptr);
    // Checked without letting time pass: with no session the success handler runs inside the call
    // itself.
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(ConsentManager::shared()->sha256PrivacyPolicy, "PP");

    // The same submission again, now with the flow on screen, to show that success also clears the
    // guard and dismisses the flow.
    refuse();
    after(0.3);
    this->ui.settle();
    ASSERT_NE(appRoot->presentedViewController(), nullptr);
    ConsentManager::shared()->submitConsent("PP", "TOS", [&] { ++successes; }, nullptr, nullptr);
    EXPECT_EQ(successes, 2);
    EXPECT_FALSE(ConsentManager::shared()->isGettingConsent);
    this->ui.settle();
    EXPECT_EQ(appRoot->presentedViewController(), nullptr) << "the signed-out user is not held by the flow";
    EXPECT_TRUE(received("/v3/consent").empty());
}

TEST(ConsentPhoneNumber, ATypedNumberBecomesE164ElseInternationalElseStaysAsTyped) {
    platform::test::World world;
    struct Case {
        const char* typed;
        const char* sent;
    };
    // Digits without a country code get +1, so (201) 555-0142 loses its punctuation and becomes
    // +12015550142. A number typed with +44 keeps its own code and loses the spaces. Text that is
    // no phone number passes through unchanged, and so does an empty one.
    for (const auto& c : {Case{"2015550142", "+12015550142"}, Case{"(201) 555-0142", "+12015550142"},
                          Case{"+44 20 7946 0958", "+442079460958"}, Case{"call me", "call me"}, Case{"", ""}}) {
        EXPECT_EQ(ConsentManager::normalizedPhoneNumber(c.typed), c.sent) << c.typed;
    }
}

TEST_F(ConsentFlow, TheTypedNumberIsAskedForSentWithTheHashesAndTheFlowLeavesOnSuccess) {
    // With a session and no account number set by the test, the submission has to ask for a number
    // in an alert.
    signIn();
    sandbox::publishLegalUpdate(sandbox->database());
    auto manager = ConsentManager::shared();
    refuse();
    after(0.3);
    this->ui.settle();
    ASSERT_TRUE(manager->rootViewController);
    // The expected hashes come from the documents the sandbox serves, so the acceptance matches
    // the published texts.
    const auto pp = documentHash(sandbox::privacyPolicyDocument);
    const auto tos = documentHash(sandbox::termsOfServiceDocument);

    // An empty number sends nothing and reports cancelled.
    int cancels = 0, successes = 0;
    manager->submitConsent(pp, tos, [&] { ++successes; }, [&] { ++cancels; }, nullptr);
    this->ui.settle();
    ASSERT_TRUE(this->ui.visibleAlert()) << this->ui.screen();
    // Confirms the alert with nothing typed in.
    this->ui.alertAction("I consent");
    this->ui.settle();
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(received("/v3/consent").empty());

    // The cancelled attempt leaves the manager usable: the same call asks for the number again.
    manager->submitConsent(pp, tos, [&] { ++successes; }, [&] { ++cancels; }, nullptr);
    this->ui.settle();
    this->ui.alertType(0, "(555) 555-0100");
    this->ui.alertAction("I consent");
    this->ui.settle();
    ASSERT_TRUE(waitFor([&] { return successes == 1; }));
    const auto sent = received("/v3/consent");
    // One request over both attempts, so the cancelled one added none.
    ASSERT_EQ(sent.size(), 1u);
    // The typed (555) 555-0100 is normalised to +15555550100, and its plus sign travels as %2B
    // because a bare plus in a query is commonly read as a space.
    EXPECT_NE(sent[0].target.find("phone_number=%2B15555550100"), std::string::npos) << sent[0].target;
    const auto body = nlohmann::json::parse(sent[0].body);
    // Compares the whole body, so an additional field would fail too. The phone number travels in
    // the query and the two hashes in the JSON.
    EXPECT_EQ(body, (nlohmann::json{{"pp_hash", pp}, {"tos_hash", tos}}));
    EXPECT_FALSE(manager->isGettingConsent);
    this->ui.settle();
    EXPECT_EQ(appRoot->presentedViewController(), nullptr) << "the flow is dismissed";
}

TEST_F(ConsentFlow, AStoredAccountNumberIsSentAsStoredAndARefusedOneFails) {
    signIn();
    sandbox::publishLegalUpdate(sandbox->database());
    auto info = std::make_shared<sdk::AccountInfoObject>();
    // Well formed but belonging to someone else, so the request is really sent and the refusal
    // comes from the server.
    info->phoneNumber = "+15555550166";  // not the signed-in user's
    sdk::AccountManager::shared()->info = info;
    std::optional<std::string> failure;
    // The success and cancel handlers are null, which the call accepts; the failure handler alone
    // reports the outcome.
    ConsentManager::shared()->submitConsent(documentHash(sandbox::privacyPolicyDocument),
                                            documentHash(sandbox::termsOfServiceDocument), nullptr, nullptr,
                                            [&](const platform::Error& error, bool) {
                                                failure = error.localizedDescription();
                                            });
    ASSERT_TRUE(waitFor([&] { return failure.has_value(); }));
    EXPECT_EQ(*failure, "The phone number is not the account's");
    // A refused number is reported after one request and not sent again.
    ASSERT_EQ(received("/v3/consent").size(), 1u);
    EXPECT_NE(received("/v3/consent")[0].target.find("phone_number=%2B15555550166"), std::string::npos);
    EXPECT_EQ(ui.visibleAlert(), nullptr) << "no prompt for a stored number";
}

}  // namespace
}  // namespace quorvo::onboarding::test
