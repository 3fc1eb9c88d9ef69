// How each onboarding step's screen is made, put into the container and
// heard back from, and the screen event each step sends.
#include <fmt/core.h>

#include "QuorvoLaunch/Onboarding/OnboardingManager.hpp"
#include "QuorvoLaunch/Onboarding/OnboardingSessionViewController.hpp"
#include "QuorvoManagers/AnalyticsManager.hpp"
#include "QuorvoManagers/SettingsManager.hpp"
#include "QuorvoOnboarding/AllowTrackingCoordinator.hpp"
#include "QuorvoOnboarding/OnboardingConsentViewController.hpp"
#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoRecord/AccessNumbersTableViewController.hpp"
#include "QuorvoSettings/SettingsEmailViewController.hpp"
#include "QuorvoSettings/SettingsFlow.hpp"
#include "QuorvoOnboarding/OnboardingCombinedPermissionsViewController.hpp"
#include "QuorvoOnboarding/OnboardingInfoViewController.hpp"
#include "QuorvoOnboarding/OnboardingInterfaceFiles.hpp"
#include "QuorvoOnboarding/OnboardingPermissionStepViewController.hpp"
#include "QuorvoUI/BaseNavigationController.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/concurrency/DispatchTime.hpp"
#include "platform/core/Console.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/uikit/Animation.hpp"
#include "platform/uikit/Layer.hpp"
#include "platform/uikit/NavigationItem.hpp"
#include "platform/uikit/Storyboard.hpp"
#include "platform/uikit/Window.hpp"

namespace quorvo::app {

namespace pui = platform::ui;
using Step = OnboardingManager::Step;

namespace {

// The step's message when its screen cannot be made.
std::string nilScreenLine(std::string_view what) {
    // The caller's words go in as they are: "consent" gives "[OnboardingManager] Unable to display
    // consent step because the view controller is nil".
    return fmt::format("[OnboardingManager] Unable to display {} step because the view controller is nil", what);
}

void setFlag(std::string_view key) { platform::UserDefaults::standard()->set(platform::PropertyList(true), key); }

}  // namespace

// Returns a reference to a function-local static, so assigning to the result replaces the way the
// consent screen is made for later calls. The ConsentScreen it yields hides the concrete class
// behind three parts: the controller, a setter for its continue callback, and a reader for the two
// hashes, with the privacy policy first.
std::function<std::optional<OnboardingManager::ConsentScreen>()>& OnboardingManager::consentScreenFactory() {
    // The consent step's screen: the "Onboarding" storyboard's "consent".
    static std::function<std::optional<ConsentScreen>()> factory = []() -> std::optional<ConsentScreen> {
        onboarding::registerOnboardingConsentScreen();
        auto screen = pui::Storyboard("Onboarding").instantiateViewController<onboarding::OnboardingConsentViewController>("consent");
        if (!screen) return std::nullopt;
        // Weak on purpose: presentConsent stores the hash reader inside the screen's own
        // onContinue, so a strong pointer here would make the screen own itself and never be
        // freed.
        std::weak_ptr<onboarding::OnboardingConsentViewController> weak = screen;
        return ConsentScreen{screen,
                             [weak](std::function<void()> f) {
                                 if (auto s = weak.lock()) s->onContinue = std::move(f);
                             },
                             [weak]() -> std::pair<std::optional<std::string>, std::optional<std::string>> {
                                 auto s = weak.lock();
                                 // A missing screen or view model yields two empty hashes, which
                                 // consentDidContinue turns down.
                                 if (!s || !s->viewModel) return {};
                                 return {s->viewModel->sha256PrivacyPolicy, s->viewModel->sha256TermsOfService};
                             }};
    };
    return factory;
}

// Hands the step to the function that presents it. True means the step has a built-in presenter,
// not that a screen is up: a presenter that cannot make its screen logs a line and returns. False
// means there is nothing built in for the step.
bool OnboardingManager::presentBuiltIn(Step step, OnboardingRootViewController& container) {
    using namespace onboarding;
    // Has to come before the cases below, since presentContinueStep looks its screens up by
    // identifier and gives up on one that is not registered.
    registerOnboardingInterfaceFiles();
    switch (step) {
        case Step::Consent:
            presentConsent(container);
            return true;
        case Step::Info:
            presentInfo(container);
            return true;
        case Step::Login:
            presentLogin();
            return true;
        case Step::TrackingPrompt:
            presentTrackingPrompt(container);
            return true;
        case Step::CombinedPermissions:
            presentContinueStep<OnboardingCombinedPermissionsViewController>(
                container, "combined_permissions", "screen_combined_permissions", "combined permissions");
            return true;
        case Step::PushPermission:
            // The push step shares the contacts step's event name.
            presentContinueStep<OnboardingPushPermissionViewController>(
                container, "push_permission", "screen_contacts_permissions_primer", "push permission");
            return true;
        case Step::ContactsPermission:
            presentContinueStep<OnboardingContactsPermissionViewController>(
                container, "contacts", "screen_contacts_permissions_primer", "contacts permission");
            return true;
        case Step::Session:
            presentSession(container);
            return true;
        case Step::AccessNumber:
            presentAccessNumber(container);
            return true;
        case Step::Email:
            presentEmail(container);
            return true;
        case Step::Tutorial:
            platform::console::print(std::string(tutorialUnavailableLine));
            return false;
    }
    // Reached only by a value outside the listed steps. The switch has no default, so compilers
    // that check enum switches can point out a newly added step.
    return false;
}

void OnboardingManager::sendStepScreenEvent(std::string_view event) {
    // While loggedInOnLaunch is set, the steps are shown but their screen events are not sent.
    if (!loggedInOnLaunch) environment_.sendScreenEvent(event);
}

void OnboardingManager::pushStep(OnboardingRootViewController& container,
                                 const std::shared_ptr<pui::ViewController>& screen, bool animated,
                                 std::string_view event) {
    // Steps move on through stepDidFinish. A back button would pop the screen outside that route.
    screen->navigationItem().setHidesBackButton(true);
    container.pushViewController(screen, animated);
    // An empty event means the step has none, as with the information pages.
    if (!event.empty()) sendStepScreenEvent(event);
}

// Common route for the steps whose screen only has to report "continue": make it from the
// "Onboarding" storyboard, tie onContinue to stepDidFinish and push it with animation. The
// identifier selects the scene, event is the screen event, and failure is only the wording for the
// log, so "contacts permission" belongs to identifier "contacts".
template <class Screen>
void OnboardingManager::presentContinueStep(OnboardingRootViewController& container, const char* identifier,
                                            std::string_view event, std::string_view failure) {
    std::shared_ptr<Screen> screen;
    // An unregistered identifier leaves the screen null and ends in the log line below, with
    // nothing pushed and no event sent.
    if (pui::Storyboard::hasController("Onboarding", identifier)) {
        screen = pui::Storyboard("Onboarding").instantiateViewController<Screen>(identifier);
    }
    if (!screen) {
        platform::console::print(nilScreenLine(failure));
        return;
    }
    // The callback lives in the screen, which can outlast the manager, so it must not assume the
    // manager is still there.
    std::weak_ptr<OnboardingManager> weak = weak_from_this();
    screen->onContinue = [weak] {
        if (auto self = weak.lock()) self->stepDidFinish();
    };
    pushStep(container, screen, true, event);
}

// Makes an unanimated push or presentation look like a push from the right by animating the whole
// window's layer. Callers add it just before they change the screen without animation; animating
// that change as well would play two effects at once.
void OnboardingManager::addPushTransition(OnboardingRootViewController& container) {
    pui::Window* window = container.window();
    // The container has no window until its view is in one, so the key window stands in. With
    // neither, the caller's screen change still happens, just without the slide.
    if (!window) window = pui::Window::keyWindow();
    if (!window) return;
    pui::Transition push;
    push.type = "push";
    push.subtype = "fromRight";
    push.duration = pushTransitionDuration;
    push.timingFunction = pui::MediaTimingFunction::named(pui::MediaTimingFunction::Name::easeInEaseOut);
    // Layer animations are stored by key, so a second transition replaces one still running
    // instead of stacking on it.
    window->layer().add(push, "transition");
}

// The code and the hashes are dropped together, so a later login cannot mix a new code with old
// hashes.
void OnboardingManager::forgetCodeAndHashes() {
    accountKitCode.reset();
    sha256PrivacyPolicy.reset();
    sha256TermsOfService.reset();
}

// Shared ending of a successful login and a successful session. The values are cleared before the
// queue moves on, so the next step does not find a used code.
void OnboardingManager::forgetCodeAndHashesAndFinish() {
    forgetCodeAndHashes();
    stepDidFinish();
}

// --- Consent ------------------------------------------------------------------

void OnboardingManager::presentConsent(OnboardingRootViewController& container) {
    const auto& factory = consentScreenFactory();
    auto consent = factory ? factory() : std::nullopt;
    // Three cases end here: the factory is empty, it returned nothing, or it returned a
    // ConsentScreen without a controller.
    if (!consent || !consent->screen) {
        platform::console::print(nilScreenLine("consent"));
        return;
    }
    std::weak_ptr<OnboardingManager> weak = weak_from_this();
    // Copied because consent is local to this call, while the callback runs later. The hashes are
    // read when the user continues, not now, so they are the ones the view model holds at that
    // moment.
    auto hashes = consent->hashes;
    consent->setOnContinue([weak, hashes] {
        auto self = weak.lock();
        if (!self) return;
        auto [privacyPolicy, termsOfService] = hashes ? hashes() : std::pair<std::optional<std::string>, std::optional<std::string>>{};
        self->consentDidContinue(std::move(privacyPolicy), std::move(termsOfService));
    });
    consent->screen->navigationItem().setHidesBackButton(true);
    // The slide comes from the window transition, which is why the push below is not animated.
    addPushTransition(container);
    container.pushViewController(consent->screen, false);
    sendStepScreenEvent("screen_initial_consent");
}

void OnboardingManager::consentDidContinue(std::optional<std::string> privacyPolicy,
                                           std::optional<std::string> termsOfService) {
    // Both hashes are required. If either is missing, neither is stored, the queue is not rebuilt
    // and the step does not finish, so the consent screen stays up.
    if (!privacyPolicy || !termsOfService) {
        platform::console::print(std::string(hashesMissingLine));
        return;
    }
    // Stored before the queue is rebuilt and advanced, because presentLogin refuses to open
    // without both.
    sha256PrivacyPolicy = std::move(privacyPolicy);
    sha256TermsOfService = std::move(termsOfService);
    // The engagement service's content, refreshed once it may be stale.
    platform::DispatchQueue::main().asyncAfter(platform::DispatchTime::now() + contentUpdateDelay, [] {
        auto analytics = managers::AnalyticsManager::shared();
        if (!analytics->needsContentUpdate()) return;
        analytics->forceContentUpdate([] { managers::AnalyticsManager::shared()->setNeedsContentUpdate(false); });
    });
    buildQueue();
    stepDidFinish();
}

// --- Session ------------------------------------------------------------------

void OnboardingManager::presentSession(OnboardingRootViewController& container) {
    // Must precede the lookup below, which otherwise finds no scene and ends in the log line.
    OnboardingSessionViewController::registerScene();
    std::shared_ptr<OnboardingSessionViewController> screen;
    if (pui::Storyboard::hasController(OnboardingSessionViewController::storyboardName,
                                      OnboardingSessionViewController::storyboardIdentifier)) {
        screen = pui::Storyboard(OnboardingSessionViewController::storyboardName)
                     .instantiateViewController<OnboardingSessionViewController>(
                         OnboardingSessionViewController::storyboardIdentifier);
    }
    if (!screen) {
        platform::console::print(nilScreenLine("session"));
        return;
    }
    std::weak_ptr<OnboardingManager> weak = weak_from_this();
    // The session screen reads the code and hashes from the manager while its view loads, so they
    // can only be forgotten once it reports back.
    screen->onContinue = [weak] {
        if (auto self = weak.lock()) self->forgetCodeAndHashesAndFinish();
    };
    screen->onFailed = [weak] {
        auto self = weak.lock();
        if (!self) return;
        // Back through a rebuilt queue: the consent step comes first again.
        self->forgetCodeAndHashes();
        self->currentStep.reset();
        self->buildQueue();
    };
    pushStep(container, screen, false, "screen_session_creation");
}

// --- Access number ------------------------------------------------------------

void OnboardingManager::presentAccessNumber(OnboardingRootViewController& container) {
    record::registerAccessNumbersInterfaceFiles();
    std::shared_ptr<record::AccessNumbersTableViewController> screen;
    if (pui::Storyboard::hasController(record::AccessNumbersTableViewController::storyboardName,
                                      record::AccessNumbersTableViewController::storyboardIdentifier)) {
        screen = pui::Storyboard(record::AccessNumbersTableViewController::storyboardName)
                     .instantiateViewController<record::AccessNumbersTableViewController>(
                         record::AccessNumbersTableViewController::storyboardIdentifier);
    }
    if (!screen) {
        platform::console::print(nilScreenLine("access number"));
        return;
    }
    // The list stores the chosen number itself and stays in the container.
    screen->dismissOnSelected = false;
    screen->setTitle(quorvo::ui::localized("label.select_access_number"));
    std::weak_ptr<OnboardingManager> weak = weak_from_this();
    screen->onSelected = [weak](record::AccessNumbersTableViewController::Number) {
        if (auto self = weak.lock()) self->stepDidFinish();
    };
    pushStep(container, screen, true, "screen_choose_access_number");
}

// --- E-mail -------------------------------------------------------------------

void OnboardingManager::presentEmail(OnboardingRootViewController& container) {
    settings::registerSettingsInterfaceFiles();
    std::shared_ptr<settings::SettingsEmailViewController> screen;
    // Settings scenes are found under this storyboard name, not under "Onboarding", and only after
    // the registration above.
    if (pui::Storyboard::hasController("SettingsViewController", "email")) {
        screen = pui::Storyboard("SettingsViewController").instantiateViewController<settings::SettingsEmailViewController>("email");
    }
    if (!screen) {
        platform::console::print(nilScreenLine("email"));
        return;
    }
    // The screen stays in the container; the next step is pushed on top.
    screen->dismissOnFinished = false;
    std::weak_ptr<OnboardingManager> weak = weak_from_this();
    screen->onFinished = [weak] {
        auto self = weak.lock();
        if (!self) return;
        // Stored before the step finishes, so the flag is already set when the queue moves on.
        setFlag(keyHasViewedEmail);
        self->stepDidFinish();
    };
    pushStep(container, screen, true, "screen_enter_email");
}

// --- Information pages --------------------------------------------------------

void OnboardingManager::presentInfo(OnboardingRootViewController& container) {
    // Built directly rather than from a storyboard, so there is no null case to log here.
    auto screen = std::make_shared<onboarding::OnboardingInfoViewController>();
    screen->viewModel = std::make_shared<onboarding::OnboardingInfoViewModel>();
    std::weak_ptr<OnboardingManager> weak = weak_from_this();
    // The subscription is kept in the manager's own dispose bag and so can outlive the screen. A
    // strong capture of the manager would form a cycle through that bag, hence the weak one.
    screen->viewModel->onNextStep
        .subscribe([weak](const platform::rx::Unit&) {
            auto self = weak.lock();
            if (!self) return;
            setFlag(managers::SettingsManager::keyHasSeenOnboardingInfo);
            self->stepDidFinish();
        })
        .disposed(disposeBag);
    // Pushed without animation, and the empty event keeps pushStep from sending one.
    pushStep(container, screen, false, {});
}

// --- Login --------------------------------------------------------------------

void OnboardingManager::presentLogin() {
    // Login needs both hashes. Without them it takes the same way back as a failed session: forget
    // the code and hashes, clear the current step and rebuild the queue.
    if (!sha256TermsOfService || !sha256PrivacyPolicy) {
        platform::console::print(std::string(hashesMissingLine));
        forgetCodeAndHashes();
        currentStep.reset();
        buildQueue();
        return;
    }
    // The privacy hash goes first here. Both arguments are strings, so the compiler would not
    // notice a swap.
    auto flow = environment_.makeLogin(*sha256PrivacyPolicy, *sha256TermsOfService);
    // Keeps the flow alive after this call returns; a retry replaces it with a new one. Because
    // the manager owns the flow, the callbacks below hold the manager weakly.
    loginCoordinator = flow;
    std::weak_ptr<OnboardingManager> weak = weak_from_this();
    flow->setOnComplete([weak] {
        if (auto self = weak.lock()) self->forgetCodeAndHashesAndFinish();
    });
    flow->setOnCancelled([weak] {
        auto self = weak.lock();
        if (!self) return;
        // Cancelling leads back to the step before login, if there was one. Only the record of the
        // current step has to change, as login was presented over the container and not pushed
        // into it.
        if (self->previousStep) {
            // Its screen is still the top of the container.
            self->currentStep = self->previousStep;
            return;
        }
        // With no earlier step there is nothing to go back to, so login opens again after a pause.
        platform::DispatchQueue::main().asyncAfter(platform::DispatchTime::now() + loginRetryDelay, [weak] {
            auto self = weak.lock();
            // The container may have been taken down during the delay, and presentLogin
            // dereferences it without a check of its own.
            if (self && self->onboardingRootViewController) self->presentLogin();
        });
    });
    auto screen = flow->coordinator->start();
    // Finishes the layout before the transition starts, so that a complete screen slides in.
    screen->view()->layoutIfNeeded();
    auto& container = *onboardingRootViewController;
    addPushTransition(container);
    // This style leaves the container's views in place underneath, which is what a cancelled login
    // returns to.
    screen->modalPresentationStyle = pui::ModalPresentationStyle::overFullScreen;
    container.present(screen, false);
    sendStepScreenEvent("screen_enter_phone_number");
}

// --- Tracking pre-prompt ------------------------------------------------------

void OnboardingManager::presentTrackingPrompt(OnboardingRootViewController& container) {
    if (!environment_.trackingAuthorizationUndetermined()) return;
    const auto content = managers::SettingsManager::shared()->allowTrackingScreen();
    if (!content) return;
    auto coordinator = std::make_shared<onboarding::AllowTrackingCoordinator>(
        std::make_shared<quorvo::ui::BaseNavigationController>(), content->variant);
    // Keeps the coordinator alive while its prompt is up. The manager owns it, so onDismissed
    // refers back weakly to avoid a cycle.
    allowTrackingCoordinator = coordinator;
    std::weak_ptr<OnboardingManager> weak = weak_from_this();
    // The step ends when the prompt is dismissed, so the queue does not move on while it is still
    // on screen.
    coordinator->onDismissed = [weak] {
        if (auto self = weak.lock()) self->stepDidFinish();
    };
    container.present(coordinator->start(), true);
}

}  // namespace quorvo::app
