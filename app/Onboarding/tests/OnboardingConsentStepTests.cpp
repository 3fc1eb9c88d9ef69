// The onboarding consent step: the hashes of the current documents (from
// the documents service's copies, else fetched), the wait for the launch
// readiness signal, the errors, the link line and its action sheet.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "LegalScreensTestSupport.hpp"
#include "QuorvoOnboarding/ConsentManager.hpp"
#include "QuorvoOnboarding/DocumentViewController.hpp"
#include "QuorvoOnboarding/OnboardingConsentViewController.hpp"
#include "QuorvoSDK/DocumentsService.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "platform/rx/ReplaySubject.hpp"
#include "platform/services/SDKCallLog.hpp"
#include "platform/uikit/AlertController.hpp"
#include "platform/uikit/NavigationController.hpp"
#include "platform/uikit/Screen.hpp"
#include "platform/uikit/Window.hpp"
#include "platform/uikit/testing/AuditLines.hpp"
#include "platform/uikit/testing/ScreenSizes.hpp"
#include "sandbox/testing/FixedReply.hpp"

namespace quorvo::onboarding::test {
namespace {

using platform::ui::test::byId;
using platform::ui::test::byText;

// Fixture for the consent step alone: it runs on the base's sandbox and virtual clock, with the
// readiness signal under the test's control. Nothing is shown until a test calls open(), so
// documents, remote values or the signal can be arranged first.
class OnboardingConsentStep : public LegalScreenTest {
protected:
    void SetUp() override {
        LegalScreenTest::SetUp();
        // The base SetUp runs first because it builds the bundle and the API URL. The signal is
        // installed here, before any test can create a controller through open().
        OnboardingConsentViewModel::setInitialDataSignal(ready);
    }
    // Can be called repeatedly in one test: each call builds a new controller and replaces the
    // previous screen, navigation and window, while continues keeps counting across them.
    void open() {
        screen = makeOnboardingConsentViewController();
        screen->onContinue = [this] { ++continues; };
        navigation = std::make_shared<platform::ui::NavigationController>(screen);
        window = show(navigation);
    }
    // Sums the requests for both documents, so 2 is reached when each is fetched once. The
    // apiPath() prefix is part of the received path, which keeps the count right in the subclass
    // that serves from "/fake".
    int requestsForDocuments() const {
        return static_cast<int>(received(apiPath() + "/v3/privacy-policy").size() +
                                received(apiPath() + "/v3/terms-of-service").size());
    }
    // Searches the text of each logged SDK call for the event name with its quotes, so a longer
    // name that merely contains the event does not match.
    bool tracked(const std::string& event) const {
        for (const auto& call : platform::services::SDKCallLog::calls()) {
            if (call.text().find("\"" + event + "\"") != std::string::npos) return true;
        }
        return false;
    }

    // Replays its last value to a late subscriber, so a test may emit before open() (signal
    // already there) or after the tap (the step has to wait).
    platform::rx::ReplaySubject<bool> ready{1};
    std::shared_ptr<OnboardingConsentViewController> screen;
    std::shared_ptr<platform::ui::NavigationController> navigation;
    std::shared_ptr<platform::ui::Window> window;
    int continues = 0;
};

TEST_F(OnboardingConsentStep, KeptDocumentsNeedNoRequestAndTheStepWaitsForTheReadinessSignal) {
    auto documents = sdk::QuorvoSDK::shared()->documents;
    documents->ppDocument = std::make_shared<sdk::DocumentObject>("privacy text");
    // An empty document is still a kept document: it is hashed as "" below and must not cause a
    // fetch, unlike a missing one.
    documents->tosDocument = std::make_shared<sdk::DocumentObject>("");
    open();
    this->ui.tap(byId(OnboardingConsentViewController::buttonIdentifier));
    // Checked before the clock moves: the tap itself disables and dims the button, so a second tap
    // cannot start the step again.
    EXPECT_FALSE(screen->consentButton->isEnabled);
    EXPECT_EQ(screen->consentButton->alpha(), 0.5);
    after(0.1);
    EXPECT_TRUE(screen->consentButton->isLoading);
    EXPECT_TRUE(tracked("consent_accepted"));
    after(5);
    EXPECT_EQ(continues, 0) << "no readiness signal yet: still waiting";
    EXPECT_TRUE(screen->consentButton->isLoading);

    // Emitting the signal does not call onContinue synchronously; the count is still 0 here and
    // becomes 1 only once the clock has moved on.
    ready.onNext(true);
    EXPECT_EQ(continues, 0);
    after(0.1);
    EXPECT_EQ(continues, 1);
    EXPECT_EQ(screen->viewModel->sha256PrivacyPolicy, ConsentManager::sha256Hash("privacy text"));
    EXPECT_EQ(screen->viewModel->sha256TermsOfService, ConsentManager::sha256Hash(""));
    // The button stays disabled just after continuing and comes back within the following second,
    // so it is usable if the user returns to this step.
    EXPECT_FALSE(screen->consentButton->isEnabled);
    after(1.0);
    EXPECT_TRUE(screen->consentButton->isEnabled);
    EXPECT_EQ(screen->consentButton->alpha(), 1);
    EXPECT_FALSE(screen->consentButton->isLoading);
    EXPECT_EQ(requestsForDocuments(), 0);
}

TEST_F(OnboardingConsentStep, MissingDocumentsAreFetchedAndHashedAsServed) {
    // Emitted before the screen exists; the replay hands it over later, so only the downloads hold
    // the step back.
    ready.onNext(true);
    open();
    this->ui.tap(byId(OnboardingConsentViewController::buttonIdentifier));
    ASSERT_TRUE(waitFor([&] { return screen->viewModel->sha256TermsOfService.has_value(); }));
    after(0.1);
    EXPECT_EQ(continues, 1);
    // The expected hashes come from the sandbox's own database, so this fails if the text is
    // altered between download and hashing.
    EXPECT_EQ(*screen->viewModel->sha256PrivacyPolicy, documentHash(sandbox::privacyPolicyDocument));
    EXPECT_EQ(*screen->viewModel->sha256TermsOfService, documentHash(sandbox::termsOfServiceDocument));
    EXPECT_EQ(requestsForDocuments(), 2);
}

class OnboardingConsentStepFailing : public OnboardingConsentStep {
protected:
    // A non-empty path makes the base SetUp add it to the API URL and create reply, which then
    // answers every request under it. The tests of this class can therefore choose status and
    // body.
    std::string apiPath() const override { return "/fake"; }
};

TEST_F(OnboardingConsentStepFailing, AFailedOrCancelledFetchRestoresTheButtonAndNamesTheError) {
    ready.onNext(true);
    open();
    struct Case {
        int status;
        std::string body;
        std::string banner;
    };
    // One case for each way to fail: an error status with a body, a 451 with an empty body, and a
    // 200 whose body cannot be decoded. In the last, 0xC3 opens a two-byte UTF-8 sequence but 0x28
    // is no continuation byte.
    const Case cases[] = {
        {404, "{}", "404 Error"},
        {451, "", "Download error"},
        {200, "\xC3\x28 not UTF-8", "Failed to convert the response to a string"},
    };
    for (const auto& c : cases) {
        reply->set(c.status, c.body);
        this->ui.tap(byId(OnboardingConsentViewController::buttonIdentifier));
        // Relies on the log being cleared at the end of each round; otherwise the previous case's
        // requests would satisfy this at once.
        ASSERT_TRUE(waitFor([&] { return requestsForDocuments() > 0; }));
        world.runUntilIdle();
        // The answer has been handled by now, yet the button is restored only after a short delay,
        // which the next step of 0.3 s covers.
        EXPECT_FALSE(screen->consentButton->isEnabled) << c.status;
        after(0.3);
        EXPECT_TRUE(screen->consentButton->isEnabled) << c.status;
        EXPECT_FALSE(screen->consentButton->isLoading) << c.status;
        EXPECT_EQ(ui::AlertManager::shared().currentBannerText(), c.banner) << c.status;
        EXPECT_EQ(continues, 0);
        after(30);
        sandbox->clearReceivedRequests();
    }
}

TEST_F(OnboardingConsentStep, TheLinkLineOffersBothDocumentsInAnActionSheet) {
    open();
    this->ui.settle();
    // Both lines of the link text fit its label.
    for (const auto& finding : this->ui.audit()) {
        // Only clipping of the link label counts here; other audit findings are ignored.
        EXPECT_FALSE(finding.issue == platform::ui::test::AuditIssue::clipped &&
                     finding.identifier == OnboardingConsentViewController::linkLabelIdentifier)
            << finding.description() << "\n" << this->ui.screen();
    }
    const auto text = OnboardingConsentViewController::linkText();
    EXPECT_EQ(text.string(), "By continuing you agree to our Terms of Service and Privacy Policy");
    // The range starts at offset 31, after "By continuing you agree to our ", while offset 0 is
    // plain text. Comparing the two shows that the styling is limited to the link words.
    const auto terms = text.range("Terms of Service");
    EXPECT_EQ(text.attributes(terms.location).underlineStyle, platform::ui::UnderlineStyle::single);
    EXPECT_EQ(text.attributes(terms.location).font, platform::ui::Font::systemFont(13, platform::ui::FontWeight::medium));
    EXPECT_EQ(text.attributes(0).font, platform::ui::Font::systemFont(13));
    EXPECT_EQ(text.attributes(0).underlineStyle, std::nullopt);
    EXPECT_EQ(text.attributes(0).foregroundColor, platform::ui::Color::white());

    this->ui.tap(byId(OnboardingConsentViewController::linkLabelIdentifier));
    this->ui.settle();
    auto* sheet = this->ui.visibleAlert();
    ASSERT_TRUE(sheet) << this->ui.screen();
    EXPECT_EQ(sheet->view()->accessibilityIdentifier(), OnboardingConsentViewController::actionSheetIdentifier);
    EXPECT_EQ(sheet->preferredStyle(), platform::ui::AlertControllerStyle::actionSheet);
    ASSERT_EQ(sheet->actions().size(), 3u);
    EXPECT_EQ(sheet->actions()[0]->title(), "Terms of Service");
    EXPECT_EQ(sheet->actions()[1]->title(), "Privacy Policy");
    EXPECT_EQ(sheet->actions()[2]->title(), "Cancel");

    this->ui.alertAction("Terms of Service");
    this->ui.settle();
    ASSERT_TRUE(waitFor([&] { return this->ui.exists(byId(DocumentViewController::termsOfServiceIdentifier)); }));
    EXPECT_TRUE(tracked("consent_terms_of_service"));
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
    // Back to the consent step without animation, so that the link label can be tapped again for
    // the second document.
    navigation->popViewController(false);
    world.runUntilIdle();

    this->ui.tap(byId(OnboardingConsentViewController::linkLabelIdentifier));
    this->ui.settle();
    this->ui.alertAction("Privacy Policy");
    this->ui.settle();
    ASSERT_TRUE(waitFor([&] { return this->ui.exists(byId(DocumentViewController::privacyPolicyIdentifier)); }));
    EXPECT_TRUE(tracked("consent_privacy_policy"));
}

TEST_F(OnboardingConsentStep, ATranslationWithoutALinkWordUnderlinesOnlyTheOther) {
    const auto strings = bundle / "en.lproj" / "Localizable.strings";
    std::ostringstream kept;
    kept << std::ifstream(strings).rdbuf();
    auto content = kept.str();
    const auto at = content.find("\"text.agree_terms_privacy\"");
    ASSERT_NE(at, std::string::npos);
    // Replaces just this entry's line, up to but not including its newline, so the new text brings
    // its own semicolon. The edited file is the bundle copy, which the next SetUp overwrites. With
    // only the first placeholder left, the terms have no place in the text.
    content.replace(at, content.find('\n', at) - at, "\"text.agree_terms_privacy\" = \"Read the **%1$@**\";");
    std::ofstream(strings, std::ios::trunc) << content;
    platform::Bundle::setMainBundlePath(bundle);

    const auto text = OnboardingConsentViewController::linkText();
    EXPECT_EQ(text.string(), "Read the Privacy Policy");
    // "Read the " is 9 characters long, so offset 9 is the P of "Privacy Policy".
    EXPECT_EQ(text.attributes(9).underlineStyle, platform::ui::UnderlineStyle::single);
    EXPECT_EQ(text.attributes(0).underlineStyle, std::nullopt);
}

TEST_F(OnboardingConsentStep, TheButtonTitleIsTheRemoteTextKeyOnlyWhenItIsText) {
    struct Case {
        platform::PropertyList value;
        const char* title;
    };
    for (const auto& c : {Case{platform::PropertyList(std::string("label.i_consent")), "I consent"},
                          Case{platform::PropertyList(5), "Continue"}}) {
        managers::CorvaneManager::setShared(managers::CorvaneManager::holding({{"consent_cta_text", c.value}}));
        open();
        EXPECT_EQ(screen->consentButton->label->text(), c.title);
    }
}

// On the smallest screen the link text takes three lines and at the largest
// text size the button's title grows: each stays whole inside its frame, the
// button grows and both still take a tap.
TEST_F(OnboardingConsentStep, OnASmallScreenAndAtTheLargestTextTheButtonAndTheLinkTextFit) {
    using platform::ui::test::AuditIssue;
    for (const auto& c : platform::ui::test::extremeSizes) {
        SCOPED_TRACE(c.name);
        // The size is set before open(), so the screen is laid out for it from the start.
        platform::ui::test::useScreenSize(world, c);
        open();
        EXPECT_EQ(platform::ui::test::auditLines(ui, {AuditIssue::clipped, AuditIssue::overlap, AuditIssue::covered}), "")
            << ui.screen();
        const auto onScreen = [&](std::string_view id) {
            auto& view = ui.element(byId(id));
            // Converts both frames to one common coordinate space, since the views' own frames
            // need not share a parent.
            return view.convert(view.bounds(), nullptr);
        };
        const auto button = onScreen(OnboardingConsentViewController::buttonIdentifier);
        const auto link = onScreen(OnboardingConsentViewController::linkLabelIdentifier);
        // The button sits above the link text with a gap of at least 4 points, and the text ends
        // at least 42 points above the screen's bottom. The 0.01 absorbs rounding in the layout.
        EXPECT_LE(button.maxY() + 4, link.minY() + 0.01);
        EXPECT_LE(link.maxY(), c.height - 42 + 0.01);
        EXPECT_GE(button.height(), 56);
        ui.tap(byId(OnboardingConsentViewController::linkLabelIdentifier));
        ui.settle();
        ASSERT_TRUE(ui.visibleAlert()) << ui.screen();
        // The sheet has to be dismissed before the button beneath it can be tapped.
        ui.alertAction("Cancel");
        ui.settle();
        ui.tap(byId(OnboardingConsentViewController::buttonIdentifier));
        EXPECT_FALSE(screen->consentButton->isEnabled) << "the tap reached the button";
        // The signal is never emitted in this test, so the tapped step is still waiting. Its
        // window is dropped and the queued work run before the next size opens a new one.
        window.reset();
        world.runUntilIdle();
    }
}

}  // namespace
}  // namespace quorvo::onboarding::test
