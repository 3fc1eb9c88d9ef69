// The onboarding steps on screen: each step's screen in the container, its
// report back to the step machine, the screen events (none for a user
// signed in at launch), the consent and login hand-over, and the session
// and tracking steps.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

#include "QuorvoLaunch/Onboarding/OnboardingManager.hpp"
#include "QuorvoLaunch/Onboarding/OnboardingSessionViewController.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "QuorvoSDK/SessionService.hpp"
#include "QuorvoUI/AlertManager.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/net/InProcessTransport.hpp"
#include "platform/net/URLSession.hpp"
#include "platform/uikit/Color.hpp"
#include "QuorvoLaunch/Onboarding/TutorialStep.hpp"
#include "QuorvoTutorials/OnboardingTutorialViewController.hpp"
#include "QuorvoManagers/AnalyticsManager.hpp"
#include "QuorvoManagers/CorvaneManager.hpp"
#include "QuorvoManagers/SettingsManager.hpp"
#include "QuorvoOnboarding/OnboardingCombinedPermissionsViewController.hpp"
#include "QuorvoOnboarding/OnboardingPermissionAccess.hpp"
#include "QuorvoOnboarding/OnboardingPermissionStepViewController.hpp"
#include "platform/core/Console.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/services/Leanplum.hpp"
#include "platform/uikit/Layer.hpp"
#include "platform/uikit/Animation.hpp"
#include "platform/uikit/AnimationLog.hpp"
#include "platform/uikit/Window.hpp"
#include "platform/uikit/testing/ScreenTest.hpp"

using namespace quorvo::app;
using namespace std::chrono_literals;
using PresentedStep = OnboardingManager::Step;
using platform::ui::test::byId;
namespace ui = platform::ui;

namespace {

// A login flow whose endings the test calls.
struct FakeLogin : quorvo::ui::Coordinator {
    // Both callbacks are filled in through the LoginFlow setters in the fixture's environment().
    // They stay empty until the machine has installed its handlers, so a test may call them only
    // after the login was presented.
    std::function<void()> onComplete;
    std::function<void()> onCancelled;
    // Each flow has a screen of its own, so a test can compare pointers to see that this very flow
    // is the one presented.
    std::shared_ptr<ui::ViewController> screen = std::make_shared<ui::ViewController>();
    std::shared_ptr<ui::ViewController> start() override { return screen; }
};

// Unlike the bare machine tests, this fixture shows the container in a real window, so the fades,
// pushes and taps run through the UI driver and the container itself reports its appearance.
class OnboardingPresentation : public ui::test::ScreenTest {
protected:
    void SetUp() override {
        window = std::make_shared<ui::Window>();
        // Gives the window a root before onboarding starts; showAsRoot later replaces it with the
        // container.
        window->setRootViewController(std::make_shared<ui::ViewController>());
        window->makeKeyAndVisible();
        // Starts every test without remote content. The tracking step needs some, so its test
        // installs the default configuration itself.
        quorvo::managers::CorvaneManager::setShared(quorvo::managers::CorvaneManager::holding({}));
        quorvo::onboarding::OnboardingPermissionAccess::current().contactsStatus = [] {
            return quorvo::onboarding::ContactsAuthorization::notDetermined;
        };
    }
    // Most answers are fixed so that few steps remain: access number chosen, push and contacts
    // decided, e-mail step off. Tests queue the steps they want by name. When the machine rebuilds
    // the queue itself, a missing session puts Consent first.
    OnboardingManager::Environment environment() {
        OnboardingManager::Environment e;
        // Reads the fixture's field on every call, as the tracking answer below does, so a test
        // can change it between two starts.
        e.hasSession = [this] { return session; };
        e.remoteFlag = [](std::string_view) -> std::optional<bool> { return std::nullopt; };
        e.hasLaunchArgument = [](std::string_view) { return false; };
        e.hasSelectedAccessNumber = [] { return true; };
        e.notificationAuthorizationDetermined = [](std::function<void(bool)> answer) { answer(true); };
        e.contactsAuthorizationNotDetermined = [] { return false; };
        e.trackingAuthorizationUndetermined = [this] { return trackingUndetermined; };
        e.isEmailStepEnabled = [] { return false; };
        // Fails at once and without an e-mail, so the callback never leaves the machine waiting.
        e.refreshAccount = [](std::function<void(bool, std::optional<std::string>)> answer) { answer(false, {}); };
        e.showAsRoot = [this](const std::shared_ptr<ui::ViewController>& c) { window->setRootViewController(c); };
        e.makeContainer = [] { return std::make_shared<OnboardingRootViewController>(); };
        e.sendScreenEvent = [this](std::string_view event) { screenEvents.emplace_back(event); };
        // Records the hash pair as one string, for example "PP/TOS", so the size of logins counts
        // the flows made. Each call makes a new FakeLogin, and the login member refers to the
        // latest one.
        e.makeLogin = [this](const std::string& pp, const std::string& tos) {
            logins.push_back(pp + "/" + tos);
            login = std::make_shared<FakeLogin>();
            auto flow = std::make_shared<OnboardingManager::LoginFlow>();
            flow->coordinator = login;
            // The setters capture this copy rather than the fixture's member. When a second login
            // replaces the member, the first flow's setters still reach their own FakeLogin.
            auto held = login;
            flow->setOnComplete = [held](std::function<void()> f) { held->onComplete = std::move(f); };
            flow->setOnCancelled = [held](std::function<void()> f) { held->onCancelled = std::move(f); };
            return flow;
        };
        return e;
    }
    // The first enqueue starts the container's fade-in and the rest arrive during it, so the step
    // shown first is the one with the highest priority, not simply the first in the list. A second
    // call replaces the machine, but finished keeps counting across both.
    std::shared_ptr<OnboardingManager> start(std::vector<PresentedStep> steps) {
        machine = OnboardingManager::make(environment());
        machine->onFinishedOnboarding = [this] { ++finished; };
        for (auto step : steps) machine->enqueue(step);
        ui.settle();
        return machine;
    }
    // Needs a running onboarding: when the last step has ended, the machine lets go of the
    // container and this pointer is null. The result is not owned by the caller.
    ui::ViewController* top() { return machine->onboardingRootViewController->topViewController(); }
    // Throws instead of returning null, so a wrong screen ends the test with the class name that
    // was found in its place, and callers can use the reference without a check.
    template <class Screen>
    Screen& topAs() {
        auto* screen = dynamic_cast<Screen*>(top());
        if (!screen) throw std::runtime_error("the top screen is a " + (top() ? top()->className() : std::string("nothing")));
        return *screen;
    }
    /// The 0.5 s transition was added to the window's layer.
    static bool pushTransitionAdded() {
        // 0.5 has an exact binary form, so comparing the duration with == is reliable here.
        for (const auto& r : ui::AnimationLog::records()) {
            if (r.kind == "layer" && r.duration == 0.5 && r.keyPath == "transition") return true;
        }
        // Reached when no record matched. All recorded animations go into the failure message, so
        // a changed duration or key path can be read from the test output.
        std::string seen;
        for (const auto& r : ui::AnimationLog::records()) seen += r.kind + " " + r.keyPath + " " + std::to_string(r.duration) + "; ";
        ADD_FAILURE() << "animations: " << seen;
        return false;
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<OnboardingManager> machine;
    std::shared_ptr<FakeLogin> login;
    std::vector<std::string> logins;
    std::vector<std::string> screenEvents;
    bool session = false;
    bool trackingUndetermined = true;
    int finished = 0;

private:
    // Tests that replace the consent step's screen maker get the shipped one
    // back afterwards.
    struct ConsentScreenRestorer {
        // Copied while the fixture is being built, before a test body can replace the maker. The
        // type drops the reference, since otherwise this would be the live maker and not a copy of
        // it.
        std::remove_reference_t<decltype(OnboardingManager::consentScreenFactory())> shipped =
            OnboardingManager::consentScreenFactory();
        ~ConsentScreenRestorer() { OnboardingManager::consentScreenFactory() = shipped; }
    } consentScreenRestorer_;
};

TEST_F(OnboardingPresentation, EachStepSendsItsScreenEventAndReportsBack) {
    // Already in priority order, so the steps are shown as listed.
    start({PresentedStep::Info, PresentedStep::CombinedPermissions, PresentedStep::PushPermission,
           PresentedStep::ContactsPermission});
    ASSERT_EQ(machine->currentStep, PresentedStep::Info);
    EXPECT_TRUE(top()->navigationItem().hidesBackButton());
    ui.tap(byId("OnboardingInfoSkipButton"));
    ui.settle();
    // The mark is written when the info step is left by Skip, which keeps the step out of a later
    // queue.
    EXPECT_TRUE(platform::UserDefaults::standard()->boolValue(quorvo::managers::SettingsManager::keyHasSeenOnboardingInfo));
    // Calls the screen's continue handler directly instead of tapping. The settle after it lets
    // the next screen arrive; without it topAs would still find the old one.
    topAs<quorvo::onboarding::OnboardingCombinedPermissionsViewController>().onContinue();
    ui.settle();
    topAs<quorvo::onboarding::OnboardingPushPermissionViewController>().onContinue();
    ui.settle();
    topAs<quorvo::onboarding::OnboardingContactsPermissionViewController>().onContinue();
    ui.settle();
    EXPECT_EQ(finished, 1);
    // Info sends nothing, and the push and contacts steps send the same event name, which is why
    // it appears twice. The last entry comes from the end of the onboarding.
    EXPECT_EQ(screenEvents, (std::vector<std::string>{"screen_combined_permissions", "screen_contacts_permissions_primer",
                                                       "screen_contacts_permissions_primer",
                                                       "screen_main_screen_first_view"}));
}

TEST_F(OnboardingPresentation, AUserSignedInAtLaunchGetsNoScreenEvents) {
    // Set before start(), because the machine notes at launch whether there is a session. The same
    // two steps send events for a user who was signed out.
    session = true;
    start({PresentedStep::CombinedPermissions, PresentedStep::PushPermission});
    topAs<quorvo::onboarding::OnboardingCombinedPermissionsViewController>().onContinue();
    ui.settle();
    topAs<quorvo::onboarding::OnboardingPushPermissionViewController>().onContinue();
    ui.settle();
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(screenEvents.empty());
}

// The consent screen hands over once both hashes are known; a report
// without them leaves the step on screen.
TEST_F(OnboardingPresentation, ConsentContinuesOnlyWithBothHashes) {
    // The first is the privacy policy hash and the second the terms hash. Starting with one of
    // them missing shows that a single hash is not enough.
    std::pair<std::optional<std::string>, std::optional<std::string>> hashes{std::nullopt, "TOS"};
    std::function<void()> onContinue;
    auto consent = std::make_shared<ui::ViewController>();
    // The maker captures locals of this test by reference, so it must not be called once the body
    // has returned; the fixture puts the shipped one back when it is destroyed.
    OnboardingManager::consentScreenFactory() = [&]() -> std::optional<OnboardingManager::ConsentScreen> {
        // The three parts are the screen, a setter through which the machine installs its continue
        // handler, and a getter for the hashes. The getter is asked again at each report, so
        // filling in the missing hash later is enough to let the step go on.
        return OnboardingManager::ConsentScreen{consent, [&](std::function<void()> f) { onContinue = std::move(f); },
                                                [&] { return hashes; }};
    };
    // Marks a content update as due. Leaving the consent step triggers it, which the end of this
    // test checks.
    platform::UserDefaults::standard()->set(platform::PropertyList(true), "leanplum.needs_content_update");
    platform::UserDefaults::standard()->set(platform::PropertyList(true),
                                            quorvo::managers::SettingsManager::keyHasSeenOnboardingInfo);
    start({PresentedStep::Consent, PresentedStep::Login});
    ASSERT_EQ(top(), consent.get());
    EXPECT_TRUE(pushTransitionAdded());
    EXPECT_EQ(screenEvents, std::vector<std::string>{"screen_initial_consent"});
    platform::console::Capture console;
    // Stands for the user pressing continue while the privacy policy hash is still nullopt.
    onContinue();
    EXPECT_TRUE(console.contains("[OnboardingManager] Unable to continue because the hashes are not available"));
    EXPECT_EQ(machine->currentStep, PresentedStep::Consent) << "the step stays";
    hashes.first = "PP";
    onContinue();
    ui.settle();
    EXPECT_EQ(machine->sha256PrivacyPolicy, "PP");
    EXPECT_EQ(machine->currentStep, PresentedStep::Login);
    EXPECT_EQ(logins, std::vector<std::string>{"PP/TOS"});
    EXPECT_EQ(std::find(machine->queue.begin(), machine->queue.end(), PresentedStep::Consent), machine->queue.end());
    // The update is delayed: it has not been requested when the login appears, and it follows
    // within the next two seconds. The stored mark is cleared with it, so it is not requested
    // again for the same mark.
    EXPECT_EQ(platform::services::Leanplum::contentUpdateRequests(), 0);
    ui.advance(2s);
    ui.settle();
    EXPECT_EQ(platform::services::Leanplum::contentUpdateRequests(), 1);
    EXPECT_FALSE(platform::UserDefaults::standard()->boolValue("leanplum.needs_content_update"));
}

TEST_F(OnboardingPresentation, WithoutAConsentScreenTheStepStaysAndSaysSo) {
    // An empty function, so there is nothing to make a screen with. The step still becomes
    // current, and Info behind it is not started in its place.
    OnboardingManager::consentScreenFactory() = nullptr;
    platform::console::Capture console;
    start({PresentedStep::Consent, PresentedStep::Info});
    EXPECT_TRUE(console.contains("[OnboardingManager] Unable to display consent step because the view controller is nil"));
    EXPECT_EQ(machine->currentStep, PresentedStep::Consent);
}

TEST_F(OnboardingPresentation, LoginWithoutHashesGoesBackToConsent) {
    platform::console::Capture console;
    // No consent step ran before, so both hashes are missing. Instead of making a login flow the
    // machine rebuilds its queue, which brings in Consent although the test never queued it.
    start({PresentedStep::Login});
    EXPECT_TRUE(console.contains("[OnboardingManager] Unable to continue because the hashes are not available"));
    EXPECT_TRUE(logins.empty());
    // Compared this way because currentStep is optional: the check also holds when no step is
    // current.
    EXPECT_FALSE(machine->currentStep == PresentedStep::Login);
    EXPECT_EQ(machine->queue.front(), PresentedStep::Consent) << "the rebuilt queue asks for consent again";
}

TEST_F(OnboardingPresentation, TheLoginFlowIsPresentedAndItsEndingsLeadOnOrBack) {
    // Built by hand instead of through start(), because the hashes have to be in place before
    // Login is queued; otherwise the machine would turn back to consent as in the test above.
    machine = OnboardingManager::make(environment());
    machine->sha256PrivacyPolicy = "PP";
    machine->sha256TermsOfService = "TOS";
    machine->enqueue(PresentedStep::Login);
    ui.settle();
    ASSERT_EQ(logins, std::vector<std::string>{"PP/TOS"});
    // The login is presented modally over the container and not pushed onto its stack, so top()
    // would not find it.
    EXPECT_EQ(machine->onboardingRootViewController->presentedViewController(), login->screen);
    EXPECT_EQ(login->screen->modalPresentationStyle, ui::ModalPresentationStyle::overFullScreen);
    EXPECT_TRUE(pushTransitionAdded());
    EXPECT_EQ(screenEvents, std::vector<std::string>{"screen_enter_phone_number"});
    // Cancelled as the first step of the run: the login comes back after 1 s.
    login->onCancelled();
    // Brackets the delay: 999 ms after the cancel there is still one flow, and one more
    // millisecond makes the second.
    ui.advance(999ms);
    EXPECT_EQ(logins.size(), 1U);
    ui.advance(1ms);
    EXPECT_EQ(logins.size(), 2U);
    // Cancelled after another step: that step is current again, nothing more.
    machine->previousStep = PresentedStep::Info;
    // The login member now refers to the second flow, the one made by the retry.
    login->onCancelled();
    // Twice the retry delay, so a login coming back would have been made by now.
    ui.advance(2s);
    EXPECT_EQ(machine->currentStep, PresentedStep::Info);
    EXPECT_EQ(logins.size(), 2U);
    // Completed: the hashes are forgotten and the step finishes.
    machine->currentStep = PresentedStep::Login;
    // The cancel above left Info current, so the test set Login back first; the completion then
    // finishes that step.
    login->onComplete();
    EXPECT_FALSE(machine->sha256PrivacyPolicy);
    EXPECT_FALSE(machine->sha256TermsOfService);
    EXPECT_TRUE(machine->queue.empty());
}

// The session step's own screen against a stubbed app API: each load logs
// in once with the shared machine's code and hashes.
class SessionStep : public OnboardingPresentation {
protected:
    void SetUp() override {
        // The base sets up the window and the shared managers that present() relies on, so it runs
        // first.
        OnboardingPresentation::SetUp();
        const auto bundle = world.containerRoot().parent_path() / "session-bundle";
        std::filesystem::create_directories(bundle);
        // The stream is a temporary that closes at the end of this statement, so the file is fully
        // written before the bundle path is set and the base URL loaded from it.
        std::ofstream(bundle / "Info.json") << R"({"API URL":"https://api.test"})";
        platform::Bundle::setMainBundlePath(bundle);
        quorvo::sdk::QuorvoSDK::shared()->loadAPIBaseURL();
        // Replaces the network for the process. The fixture keeps its own pointer to the same
        // transport, to add routes and to read back the requests.
        platform::net::setTransport(transport);
    }
    /// The shared machine, holding a code (when given) and the hashes (when given).
    void present(std::optional<std::string> code, std::optional<std::string> pp, std::optional<std::string> tos) {
        machine = OnboardingManager::make(environment());
        machine->onFinishedOnboarding = [this] { ++finished; };
        // The session screen takes the code and the hashes from the shared machine, so this one
        // has to be shared, and its fields filled, before the step is queued and its screen loads.
        OnboardingManager::setShared(machine);
        machine->accountKitCode = std::move(code);
        machine->sha256PrivacyPolicy = std::move(pp);
        machine->sha256TermsOfService = std::move(tos);
        machine->enqueue(PresentedStep::Session);
        ui.settle();
    }
    // Within this class the name hides the base's logins vector. It returns the parsed bodies of
    // the login requests sent so far, in order, so its size counts the attempts.
    std::vector<nlohmann::json> logins() const {
        std::vector<nlohmann::json> bodies;
        for (const auto& r : transport->requests()) {
            if (r.url() && r.url()->path() == "/v3/login" && r.httpBody())
                bodies.push_back(nlohmann::json::parse(r.httpBody()->view()));
        }
        return bodies;
    }
    std::shared_ptr<platform::net::InProcessTransport> transport = std::make_shared<platform::net::InProcessTransport>();
};

TEST_F(SessionStep, TheHeldCodeAndHashesMakeASessionAndTheStepHandsOver) {
    // The five-second delay leaves the request on its way while the screen is examined, before any
    // session exists.
    transport->route("POST", "/v3/login", platform::net::StubResponse{200, {}, "token-1", 5s});
    present("654321", "PP", "TOS");
    auto& screen = topAs<OnboardingSessionViewController>();
    // The session screen is the sole entry on the container's stack, so there is no earlier step
    // to go back to.
    EXPECT_EQ(machine->onboardingRootViewController->viewControllers().size(), 1U);
    EXPECT_TRUE(screen.navigationItem().hidesBackButton());
    EXPECT_TRUE(machine->onboardingRootViewController->isNavigationBarHidden());
    EXPECT_EQ(screen.view()->backgroundColor(), ui::Color::clear());
    EXPECT_EQ(screen.preferredStatusBarStyle(), ui::StatusBarStyle::lightContent);
    EXPECT_EQ(screenEvents, std::vector<std::string>{"screen_session_creation"});
    EXPECT_FALSE(quorvo::sdk::QuorvoSDK::shared()->currentSession()) << "the reply is still on its way";
    ui.advance(5s);
    ui.settle();
    // One body means one request. JSON objects compare by key, so the order in which the fields
    // are written here does not matter.
    ASSERT_EQ(logins(), (std::vector<nlohmann::json>{{{"code", "654321"}, {"tos_hash", "TOS"}, {"pp_hash", "PP"}}}));
    ASSERT_TRUE(quorvo::sdk::QuorvoSDK::shared()->currentSession());
    EXPECT_EQ(quorvo::sdk::QuorvoSDK::shared()->currentSession()->token, "token-1");
    // The code and both hashes are dropped after use, so a later login has to obtain new ones.
    EXPECT_FALSE(machine->accountKitCode);
    EXPECT_FALSE(machine->sha256PrivacyPolicy);
    EXPECT_FALSE(machine->sha256TermsOfService);
    EXPECT_EQ(finished, 1) << "the step finished and the empty queue ended the onboarding";
    EXPECT_EQ(quorvo::ui::AlertManager::shared().currentBannerText(), "");
}

TEST_F(SessionStep, ACodeWithoutConsentHashesIsSentAlone) {
    transport->route("POST", "/v3/login", platform::net::StubResponse{200, {}, "token-2"});
    // Consent hashes are optional for this step. Missing ones are left out of the body altogether
    // rather than sent as null.
    present("111222", std::nullopt, std::nullopt);
    ui.settle();
    EXPECT_EQ(logins(), (std::vector<nlohmann::json>{{{"code", "111222"}}}));
}

TEST_F(SessionStep, WithoutACodeNothingIsAskedAndTheStepStays) {
    present(std::nullopt, "PP", "TOS");
    ui.settle();
    // A long wait, to show that no request is made later either. The step neither fails nor
    // finishes without a code.
    ui.advance(60s);
    EXPECT_TRUE(logins().empty());
    EXPECT_EQ(machine->currentStep, PresentedStep::Session);
    EXPECT_NO_THROW(topAs<OnboardingSessionViewController>());
    EXPECT_TRUE(ui.exists(byId(OnboardingSessionViewController::viewIdentifier)));
    EXPECT_EQ(finished, 0);
}

// A refusal, a time-out and a cancel each fail the step: the code and the
// hashes go and the queue is built again (from consent); only the first two
// say so in a banner. Nothing is asked again by itself.
TEST_F(SessionStep, EachFailureGoesBackThroughTheQueueAndOnlyACancelIsSilent) {
    // One row per kind of failure. until is how far the clock must move for the failure to happen.
    // banner is a predicate because the texts are matched differently: an exact text, a prefix, or
    // none.
    struct Case {
        const char* name;
        platform::net::StubResponse reply;
        std::chrono::seconds until;
        std::function<bool(const std::string&)> banner;
    };
    // The timed-out reply is due after 40 s, but the clock moves 30 s, so the request gives up
    // before the answer arrives. The other two replies have no delay and need no waiting.
    const std::vector<Case> cases = {
        {"refused", {500, {}, ""}, 0s, [](const std::string& b) { return b == "500 Error"; }},
        {"timed out", {200, {}, "late", 40s}, 30s, [](const std::string& b) { return b.starts_with("text.timeout"); }},
        // A refusal for missing consent cancels the request.
        {"cancelled", {451, {}, R"({"code":451,"message":"Consent needed"})"}, 0s,
         [](const std::string& b) { return b.empty(); }},
    };
    for (const auto& c : cases) {
        // Removes the previous row's route and its recorded requests, so that logins() counts from
        // zero for each row.
        transport->clear();
        transport->route("POST", "/v3/login", c.reply);
        present("654321", "PP", "TOS");
        ui.advance(c.until);
        ui.runUntilIdle();
        EXPECT_EQ(logins().size(), 1U) << c.name;
        EXPECT_FALSE(quorvo::sdk::QuorvoSDK::shared()->currentSession()) << c.name;
        EXPECT_FALSE(machine->accountKitCode) << c.name;
        EXPECT_FALSE(machine->sha256PrivacyPolicy) << c.name;
        EXPECT_EQ(machine->currentStep, PresentedStep::Consent) << c.name << ": the rebuilt queue starts with consent";
        // Read before the long wait below. The alert manager is shared by all rows, so the
        // cancelled row, which expects no text, also needs the earlier banners to be gone.
        const auto banner = quorvo::ui::AlertManager::shared().currentBannerText();
        EXPECT_TRUE(c.banner(banner)) << c.name << ": banner \"" << banner << "\"";
        // For the timed-out row this also passes the moment at which the late reply was due, and
        // still no further request goes out.
        ui.advance(60s);
        EXPECT_EQ(logins().size(), 1U) << c.name << ": no second try";
    }
}

TEST_F(OnboardingPresentation, TheTrackingPrePromptNeedsItsContentAndAnUndecidedStatus) {
    // Three starts test one condition at a time: undecided without content, then content with a
    // decided status, then both. Each start uses a new machine.
    start({PresentedStep::TrackingPrompt});
    EXPECT_FALSE(machine->onboardingRootViewController->presentedViewController()) << "no remote content: nothing";
    EXPECT_EQ(machine->currentStep, PresentedStep::TrackingPrompt) << "the step stays";
    quorvo::managers::CorvaneManager::setShared(
        quorvo::managers::CorvaneManager::holding(quorvo::managers::CorvaneManager::defaultConfiguration()));
    trackingUndetermined = false;
    start({PresentedStep::TrackingPrompt});
    EXPECT_FALSE(machine->onboardingRootViewController->presentedViewController()) << "decided: nothing";
    trackingUndetermined = true;
    start({PresentedStep::TrackingPrompt});
    ASSERT_TRUE(ui.exists(byId("AllowTrackingContinueButton"))) << ui.screen();
    ui.tap(byId("AllowTrackingContinueButton"));
    ui.settle();
    // finished counts over all three machines, so 1 also shows that neither of the first two ended
    // its onboarding.
    EXPECT_EQ(finished, 1) << "dismissed: the step finished and onboarding ended";
}

}  // namespace

namespace {

TEST_F(OnboardingPresentation, ATutorialStepWithoutItsScreenStaysAndPrintsItsLine) {
    // A presenter reports by its return value whether it showed a screen; this one says no.
    // Presenters are registered for the class and not for one machine, so the replacement would
    // outlast this test.
    OnboardingManager::registerStepPresenter(PresentedStep::Tutorial,
                                             [](OnboardingManager&, OnboardingRootViewController&) { return false; });
    platform::console::Capture console;
    start({PresentedStep::Tutorial});
    // Puts the real presenter back before the checks, so it is in place whatever they find.
    registerTutorialStep();
    EXPECT_TRUE(console.contains(OnboardingManager::tutorialUnavailableLine));
    // The tutorial has its own line, and the general message for a step that cannot be displayed
    // must not be printed as well.
    EXPECT_FALSE(console.contains("Unable to display the Tutorial step"));
    EXPECT_EQ(machine->currentStep, PresentedStep::Tutorial);
}

TEST_F(OnboardingPresentation, TheTutorialStepEmbedsTheTutorialAndClosingItEndsTheStep) {
    // Registered before the step is queued, since the machine looks for the presenter when it
    // shows the step.
    registerTutorialStep();
    start({PresentedStep::Tutorial});
    ASSERT_EQ(machine->currentStep, PresentedStep::Tutorial);
    auto& step = topAs<quorvo::tutorials::OnboardingTutorialViewController>();
    EXPECT_TRUE(step.navigationItem().hidesBackButton());
    EXPECT_EQ(screenEvents, std::vector<std::string>{"screen_onboarding_video"});
    ASSERT_TRUE(step.tutorial());
    // The tutorial is embedded in a step of the container, so closing it must not dismiss anything
    // itself; the step reports to the machine, which decides what follows.
    EXPECT_FALSE(step.tutorial()->dismissOnClose);
    // Showing the tutorial is not enough to mark it as viewed. The mark is written on closing, so
    // a tutorial that was never closed can still be queued again.
    EXPECT_FALSE(platform::UserDefaults::standard()->boolValue(OnboardingManager::keyHasViewedTutorial));
    ui.tap(byId("TutorialCloseButton"));
    ui.settle();
    EXPECT_TRUE(platform::UserDefaults::standard()->boolValue(OnboardingManager::keyHasViewedTutorial));
    EXPECT_EQ(finished, 1);
}

}  // namespace
