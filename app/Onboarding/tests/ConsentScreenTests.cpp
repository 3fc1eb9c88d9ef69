// The legal-update consent screen as the consent manager shows it: the
// background fetches and their 3-second retries, the button's states and
// 1-second retries, the banners, the document links, and the whole road
// from a 451 to an app API that answers again.
#include <gtest/gtest.h>

#include <set>

#include "LegalScreensTestSupport.hpp"
#include "QuorvoOnboarding/ConsentManager.hpp"
#include "QuorvoOnboarding/DocumentViewController.hpp"
#include "QuorvoSDK/AccountInfoObject.hpp"
#include "QuorvoSDK/AccountManager.hpp"
#include "QuorvoSDK/AccountService.hpp"
#include "QuorvoSDK/Notifications.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "QuorvoUI/AppDelegateWindow.hpp"
#include "QuorvoUI/PaletteManager.hpp"
#include "platform/app/Application.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/uikit/Window.hpp"
#include "sandbox/testing/FixedReply.hpp"

namespace quorvo::onboarding::test {
namespace {

using platform::ui::test::byId;

class ConsentScreen : public LegalScreenTest {
protected:
    void SetUp() override {
        LegalScreenTest::SetUp();
        showAppWindow();
    }
    /// A refusal, and the flow on screen 0.3 s later.
    /// Without settling, the clock stays where the refusal put it.
    ConsentViewController& present(bool settle = true) {
        platform::NotificationCenter::defaultCenter()->post(std::string(sdk::NotificationConsentNeeded));
        after(0.3);
        if (settle) this->ui.settle();
        auto flow = ConsentManager::shared()->rootViewController;
        EXPECT_TRUE(flow && appRoot->presentedViewController() == flow);
        return dynamic_cast<ConsentViewController&>(*flow->viewControllers().front());
    }
    // Gives the account a stored number, so a tap on the button submits directly instead of
    // opening the alert that asks for one.
    void useAccountPhone(const std::string& phone) {
        auto info = std::make_shared<sdk::AccountInfoObject>();
        info->phoneNumber = phone;
        sdk::AccountManager::shared()->info = info;
    }
};

// Runs against the sandbox's own answers: a real account request is refused, the flow appears, the
// acceptance is sent, and the same request then succeeds.
TEST_F(ConsentScreen, FromA451ToAnAppAPIThatAnswersAgain) {
    signIn();
    useAccountPhone(std::string(sandbox::test::demoPhoneNumber));
    // From here on the sandbox answers account requests with 451, until the new documents are
    // accepted.
    sandbox::publishLegalUpdate(sandbox->database());
    auto application = platform::app::Application::shared();
    // A recognisable value set before the screen loads. The screen switches to the palette's
    // alternative style, and 3 has to be back once the flow ends.
    application->setStatusBarStyle(3);

    sdk::test::Replies refused;
    // This request raises the refusal, so the test does not post the notification itself. The
    // caller sees a cancel and no error, since the consent flow takes over.
    sdk::QuorvoSDK::shared()->account->fetchAccount(nullptr, refused.cancelled(), refused.failed());
    ASSERT_TRUE(waitFor([&] { return refused.cancels == 1; })) << "a 451 is a cancel for its caller";
    after(0.3);
    this->ui.settle();
    ASSERT_TRUE(this->ui.exists(byId(ConsentViewController::buttonIdentifier))) << this->ui.screen();
    EXPECT_EQ(this->ui.text(byId(ConsentViewController::titleIdentifier)),
              "Quorvo has updated its Privacy Policy and Terms of Service");
    auto& screen = dynamic_cast<ConsentViewController&>(
        *ConsentManager::shared()->rootViewController->viewControllers().front());
    EXPECT_EQ(screen.consentButton->label->text(), "I consent");
    // The opaque bar puts its empty background image over its tint: nothing
    // of the app below shows through it.
    const auto& bar = ConsentManager::shared()->rootViewController->navigationBar();
    EXPECT_EQ(bar.backgroundColor(), quorvo::ui::PaletteManager::shared().palette->navigationBarColor);
    EXPECT_EQ(application->statusBarStyle(),
              static_cast<int>(ui::PaletteManager::shared().palette->altStatusBarStyle));
    // The hashes arrive from background fetches. Waiting for both means the tap below can submit
    // at once instead of going through the button's retries.
    ASSERT_TRUE(waitFor([&] { return screen.sha256PrivacyPolicy && screen.sha256TermsOfService; }));
    EXPECT_EQ(*screen.sha256PrivacyPolicy, documentHash(sandbox::privacyPolicyDocument));
    EXPECT_EQ(*screen.sha256TermsOfService, documentHash(sandbox::termsOfServiceDocument));

    this->ui.tap(byId(ConsentViewController::buttonIdentifier));
    // The guard falls when the server has taken the acceptance, ahead of the dismissal that is
    // checked after settling.
    ASSERT_TRUE(waitFor([&] { return !ConsentManager::shared()->isGettingConsent; }));
    EXPECT_EQ(application->statusBarStyle(), 3) << "the style found at load is back";
    this->ui.settle();
    EXPECT_EQ(appRoot->presentedViewController(), nullptr) << this->ui.screen();
    std::shared_ptr<sdk::AccountInfoObject> account;
    sdk::QuorvoSDK::shared()->account->fetchAccount([&](auto info) { account = info; }, nullptr, nullptr);
    EXPECT_TRUE(waitFor([&] { return account != nullptr; })) << "the app API answers again";
}

TEST_F(ConsentScreen, TheLinksOpenTheViewerWhoseTextReplacesTheHash) {
    auto& screen = present();
    ASSERT_TRUE(waitFor([&] { return screen.sha256PrivacyPolicy && screen.sha256TermsOfService; }));
    // A marker in place of the fetched hash. The viewer loads the same document, so without the
    // marker its result could not be told from the one already there.
    screen.sha256PrivacyPolicy = "EARLIER";
    auto& label = *screen.disclaimerLabel;
    // An address that matches none of the label's links is reported as not handled.
    EXPECT_FALSE(label.tapLink("elsewhere"));
    ASSERT_TRUE(label.tapLink(std::string(ConsentViewController::privacyPolicyLink)));
    this->ui.settle();
    ASSERT_TRUE(waitFor([&] { return this->ui.exists(byId(DocumentViewController::privacyPolicyIdentifier)); }));
    // The viewer hands its loaded text back to the screen, which hashes it again, so the hash that
    // is sent belongs to the text the user was shown.
    ASSERT_TRUE(waitFor([&] { return screen.sha256PrivacyPolicy != "EARLIER"; }));
    EXPECT_EQ(*screen.sha256PrivacyPolicy, documentHash(sandbox::privacyPolicyDocument));
    auto* navigation = screen.navigationController();
    // Back on the consent screen, the button has to be usable at full opacity: opening a document
    // must not leave it in its waiting state.
    navigation->popViewController(false);
    world.runUntilIdle();
    EXPECT_TRUE(screen.consentButton->isEnabled);
    EXPECT_EQ(screen.consentButton->alpha(), 1);

    // Where the names are drawn, a touch finds their links; elsewhere none.
    std::set<std::string> hit;
    int misses = 0;
    const auto size = label.bounds().size;
    for (double y = 1; y < size.height; y += 4) {
        for (double x = 1; x < size.width; x += 3) {
            if (auto link = label.linkAt({x, y})) {
                hit.insert(link->url);
                const auto index = label.characterIndexAt({x, y});
                ASSERT_TRUE(index && link->range.contains(*index));
            } else {
                ++misses;
            }
        }
    }
    // Both names were found and no other link was, while the misses show that the links do not
    // cover the whole label.
    EXPECT_EQ(hit, (std::set<std::string>{"privacy_policy", "terms_of_service"}));
    EXPECT_GT(misses, 0);

    // A finger on the terms' name opens the terms; one beside the names nothing.
    std::optional<platform::ui::Point> onTerms;
    // Stops both loops at the first grid point on the terms' name, which serves as the place to
    // touch below.
    for (double y = 1; y < size.height && !onTerms; y += 4) {
        for (double x = 1; x < size.width && !onTerms; x += 3) {
            if (auto link = label.linkAt({x, y}); link && link->url == "terms_of_service") onTerms = {x, y};
        }
    }
    ASSERT_TRUE(onTerms);
    // Converting to a null view gives window coordinates, which tapAt() works in. The point near
    // the label's corner lies beside the names, so the stack still holds one controller.
    this->ui.tapAt(label.convert(platform::ui::Point{2, 2}, nullptr));
    this->ui.settle();
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    this->ui.tapAt(label.convert(*onTerms, nullptr));
    this->ui.settle();
    EXPECT_TRUE(this->ui.exists(byId(DocumentViewController::termsOfServiceIdentifier))) << this->ui.screen();
    const auto text = label.attributedText()->string();
    EXPECT_NE(text.find("Privacy Policy"), std::string::npos);
    // The names are looked up in the text itself, so the underline check does not depend on a
    // fixed position.
    const auto privacy = label.attributedText()->range("Privacy Policy");
    EXPECT_EQ(label.attributedText()->attributes(privacy.location).underlineStyle, platform::ui::UnderlineStyle::single);
}

// Points the app API at a path where one fixed reply answers whatever is asked. It starts out as a
// 500, so the screen's background fetches fail until a test changes it.
class ConsentScreenFixedReplies : public ConsentScreen {
protected:
    std::string apiPath() const override { return "/fake"; }
    void SetUp() override {
        ConsentScreen::SetUp();
        reply->set(500, "{}");
    }
    // Counts the privacy policy requests alone, so one round of fetching both documents adds one.
    std::size_t fetches() const { return received("/fake/v3/privacy-policy").size(); }
};

TEST_F(ConsentScreenFixedReplies, UnavailableDocumentsAreAskedForEveryThreeSecondsAndATapWaitsForThem) {
    signIn();
    useAccountPhone("+15555550100");
    // Settling could move the clock and blur the three-second interval measured below.
    auto& screen = present(false);
    ASSERT_TRUE(waitFor([&] { return fetches() == 1; }));
    // The retry is due three seconds after the failed fetch: at 2.9 the count is still 1, and the
    // last 0.1 brings the second request.
    after(2.9);
    EXPECT_EQ(fetches(), 1u);
    after(0.1);
    ASSERT_TRUE(waitFor([&] { return fetches() == 2; }));

    // A tap before the hashes exist: disabled at half opacity, the spinner
    // from the first second on, nothing sent.
    this->ui.tap(byId(ConsentViewController::buttonIdentifier));
    EXPECT_FALSE(screen.consentButton->isEnabled);
    EXPECT_EQ(screen.consentButton->alpha(), 0.5);
    // Two half seconds around the spinner's one-second delay: absent at 0.5, present at 1.0.
    after(0.5);
    EXPECT_FALSE(screen.consentButton->isLoading);
    after(0.5);
    EXPECT_TRUE(screen.consentButton->isLoading);
    EXPECT_TRUE(received("/fake/v3/consent").empty());

    // The same reply serves both documents and later the acceptance as well, so from here on all
    // requests succeed.
    reply->set(200, "the document");
    // Long enough for the next three-second retry of the documents to fall due, wherever in its
    // interval the clock stands.
    after(3);
    ASSERT_TRUE(waitFor([&] { return screen.sha256PrivacyPolicy && screen.sha256TermsOfService; }));
    EXPECT_EQ(screen.sha256PrivacyPolicy, ConsentManager::sha256Hash("the document"));
    // The tap is still pending, and the button's own retry runs once a second. Now that both
    // hashes exist, the next round submits without a second tap.
    after(1);
    ASSERT_TRUE(waitFor([&] { return !received("/fake/v3/consent").empty(); })) << "the next retry submits";
    ASSERT_TRUE(waitFor([&] { return !ConsentManager::shared()->isGettingConsent; }));
    this->ui.settle();
    EXPECT_EQ(appRoot->presentedViewController(), nullptr);
}

TEST_F(ConsentScreenFixedReplies, AFailedSubmissionShowsItsTextAndACancelledOneNothing) {
    signIn();
    useAccountPhone("+15555550100");
    // The documents must load first, so that the failures set below strike the submission and not
    // the fetches.
    reply->set(200, "the document");
    auto& screen = present();
    ASSERT_TRUE(waitFor([&] { return screen.sha256PrivacyPolicy && screen.sha256TermsOfService; }));

    reply->set(500, R"({"message":"Try later"})");
    this->ui.tap(byId(ConsentViewController::buttonIdentifier));
    ASSERT_TRUE(waitFor([&] { return screen.consentButton->isEnabled; }));
    world.runUntilIdle();
    // The banner carries the response body as it came, the whole JSON text and not its message
    // field.
    EXPECT_EQ(ui::AlertManager::shared().currentBannerText(), R"({"message":"Try later"})");
    EXPECT_EQ(screen.consentButton->alpha(), 1);
    // The spinner is due one second after a tap. The submission ended earlier, so its delayed
    // start must not show a spinner on the restored button.
    after(1);
    EXPECT_FALSE(screen.consentButton->isLoading) << "no spinner once the button is back";
    // Lets the first banner expire; otherwise its text would still be there when the cancelled
    // submission is checked for showing none.
    after(30);

    // A 451 reaches the submission as a cancel, so the button comes back without a message and the
    // flow stays up.
    reply->set(451, "");
    this->ui.tap(byId(ConsentViewController::buttonIdentifier));
    ASSERT_TRUE(waitFor([&] { return screen.consentButton->isEnabled; }));
    world.runUntilIdle();
    EXPECT_EQ(ui::AlertManager::shared().currentBannerText(), "");
    EXPECT_TRUE(ConsentManager::shared()->isGettingConsent) << "the flow stays for another try";
    EXPECT_EQ(appRoot->presentedViewController(), ConsentManager::shared()->rootViewController);
}

}  // namespace
}  // namespace quorvo::onboarding::test
