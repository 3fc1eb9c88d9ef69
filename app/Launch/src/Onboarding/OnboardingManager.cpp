/*
 * Decides which onboarding screens are still needed and shows them one at a time inside a root
 * container. start() schedules buildQueue() on the main queue, which checks the session, stored
 * and remote flags, and permissions, and enqueues the steps that apply in priority() order. The
 * first enqueued step makes show() put up the container, and screens wait until
 * rootViewControllerDidAppear() marks it presented. After that, stepDidFinish() removes the
 * current step and shows the next, until an empty queue fades the container out and calls
 * onFinishedOnboarding. Much of the outside world is reached through Environment, so make() can be
 * given a different one.
 */
#include "QuorvoLaunch/Onboarding/OnboardingManager.hpp"

#include <algorithm>
#include <mutex>

#include "QuorvoApp/PushNotificationsManager.hpp"
#include "QuorvoLogin/LoginCoordinator.hpp"
#include "QuorvoOnboarding/OnboardingPermissionAccess.hpp"
#include "platform/system/OperatingSystemVersion.hpp"
#include "platform/system/TrackingManager.hpp"
#include "QuorvoManagers/AccessNumbersManager.hpp"
#include "QuorvoManagers/AnalyticsManager.hpp"
#include "QuorvoManagers/CorvaneManager.hpp"
#include "QuorvoManagers/SettingsManager.hpp"
#include "QuorvoSDK/AccountManager.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "QuorvoSDK/SessionService.hpp"
#include "QuorvoUI/RootShowable.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/core/Console.hpp"
#include "platform/core/DeviceProfile.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/uikit/Window.hpp"

namespace quorvo::app {
namespace {

using Step = OnboardingManager::Step;

// Guards the pointer in sharedSlot(), not the machine it points to; the queue and the presentation
// flags have no lock here.
std::mutex& sharedMutex() {
    static std::mutex m;
    return m;
}

// The slot is never freed, so the reset hook can use its pointer at any time. The hook also clears
// the UI testing flag, which lives outside the machine and would otherwise carry over.
std::shared_ptr<OnboardingManager>& sharedSlot() {
    static std::shared_ptr<OnboardingManager>* slot = [] {
        auto* s = new std::shared_ptr<OnboardingManager>;
        platform::registerResetHook("QuorvoApp.OnboardingManager", [s] {
            std::lock_guard lock(sharedMutex());
            s->reset();
            onboardingUITestingDidContinue = false;
        });
        return s;
    }();
    return *slot;
}

std::map<Step, OnboardingManager::StepPresenter>& presenters() {
    static std::map<Step, OnboardingManager::StepPresenter> table;
    return table;
}

bool flag(std::string_view key) { return platform::UserDefaults::standard()->boolValue(key); }

}  // namespace

// Lower numbers are shown first: Login (20) and Consent (5), enqueued in that order, come out as
// Consent, then Login. A new step needs a case here, or it gets 0 and sorts ahead of the others.
int OnboardingManager::priority(Step step) {
    switch (step) {
        case Step::Consent: return 5;
        case Step::Info: return 10;
        case Step::Login: return 20;
        case Step::Session: return 30;
        case Step::TrackingPrompt: return 49;
        case Step::AccessNumber: return 60;
        case Step::CombinedPermissions: return 70;
        case Step::PushPermission: return 80;
        case Step::ContactsPermission: return 90;
        case Step::Email: return 100;
        case Step::Tutorial: return 110;
    }
    return 0;
}

std::string_view OnboardingManager::name(Step step) {
    switch (step) {
        case Step::Consent: return "Consent";
        case Step::Login: return "Login";
        case Step::Session: return "Session";
        case Step::TrackingPrompt: return "TrackingPrompt";
        case Step::AccessNumber: return "AccessNumber";
        case Step::CombinedPermissions: return "CombinedPermissions";
        case Step::PushPermission: return "PushPermission";
        case Step::ContactsPermission: return "ContactsPermission";
        case Step::Email: return "Email";
        case Step::Tutorial: return "Tutorial";
        case Step::Info: return "Info";
    }
    return "";
}

// The closures look up the shared services when they are called, so answers follow the current
// state and not the state when the environment was made.
OnboardingManager::Environment OnboardingManager::Environment::live() {
    Environment e;
    e.hasSession = [] { return sdk::QuorvoSDK::shared()->sessionService().current != nullptr; };
    // A missing key and a value that is not a bool both give nullopt, which lets callers tell "not
    // configured" from an explicit false.
    e.remoteFlag = [](std::string_view key) -> std::optional<bool> {
        const auto& configs = managers::CorvaneManager::shared()->configs;
        const auto found = configs.find(key);
        if (found == configs.end()) return std::nullopt;
        const bool* value = found->second.get_if<bool>();
        return value ? std::optional<bool>(*value) : std::nullopt;
    };
    e.hasLaunchArgument = [](std::string_view argument) { return platform::hasLaunchArgument(argument); };
    e.hasSelectedAccessNumber = [] { return managers::AccessNumbersManager::shared()->selected != nullptr; };
    e.notificationAuthorizationDetermined = [](std::function<void(bool)> answer) {
        PushNotificationsManager::shared()->fetchAuthorizationStatus(std::move(answer));
    };
    e.contactsAuthorizationNotDetermined = [] {
        return onboarding::OnboardingPermissionAccess::current().contactsStatus() ==
               onboarding::ContactsAuthorization::notDetermined;
    };
    // True only from system version 14.5 on: 14.4 gives false whatever the status is. Restricted
    // counts as undetermined here.
    e.trackingAuthorizationUndetermined = [] {
        using platform::system::TrackingAuthorizationStatus;
        const auto status = platform::system::TrackingManager::trackingAuthorizationStatus();
        return platform::system::isOperatingSystemAtLeast(14, 5) &&
               (status == TrackingAuthorizationStatus::notDetermined || status == TrackingAuthorizationStatus::restricted);
    };
    e.isEmailStepEnabled = [] { return managers::SettingsManager::shared()->isOnboardingEmailStepEnabled(); };
    // Folds three outcomes into one answer. A null account is still a success, just without an
    // email, while the other two callbacks report failure.
    e.refreshAccount = [](std::function<void(bool, std::optional<std::string>)> answer) {
        sdk::AccountManager::shared()->refresh(
            [answer](std::shared_ptr<sdk::AccountInfoObject> account) {
                answer(true, account ? account->email : std::nullopt);
            },
            [answer] { answer(false, std::nullopt); },
            [answer](const platform::Error&, bool) { answer(false, std::nullopt); });
    };
    e.showAsRoot = [](const std::shared_ptr<platform::ui::ViewController>& controller) {
        ui::showAsRoot(controller);
    };
    e.makeContainer = [] { return std::make_shared<OnboardingRootViewController>(); };
    e.sendScreenEvent = [](std::string_view event) {
        managers::AnalyticsManager::shared()->trackEngagementEvent(std::string(event), {});
    };
    e.makeLogin = [](const std::string& ppHash, const std::string& tosHash) {
        auto login = login::LoginCoordinator::make(ppHash, tosHash);
        // The setters hold the coordinator weakly, so a copied setter does not keep it alive; the
        // flow's coordinator member is the owning reference. Once the coordinator is gone, the
        // setters do nothing.
        std::weak_ptr<login::LoginCoordinator> weak = login;
        auto flow = std::make_shared<LoginFlow>();
        flow->coordinator = login;
        flow->setOnComplete = [weak](std::function<void()> done) {
            if (auto l = weak.lock()) l->onComplete = std::move(done);
        };
        flow->setOnCancelled = [weak](std::function<void()> cancelled) {
            if (auto l = weak.lock()) l->onCancelled = std::move(cancelled);
        };
        return flow;
    };
    return e;
}

// Creates the live machine on first use or after the slot was emptied. The constructor runs under
// the lock and calls hasSession, so that check must not come back to shared().
std::shared_ptr<OnboardingManager> OnboardingManager::shared() {
    auto& slot = sharedSlot();
    std::lock_guard lock(sharedMutex());
    if (!slot) slot = std::make_shared<OnboardingManager>(Environment::live());
    return slot;
}

void OnboardingManager::setShared(std::shared_ptr<OnboardingManager> machine) {
    auto& slot = sharedSlot();
    std::lock_guard lock(sharedMutex());
    slot = std::move(machine);
}

std::shared_ptr<OnboardingManager> OnboardingManager::make(Environment environment) {
    return std::make_shared<OnboardingManager>(std::move(environment));
}

// Samples the session only when hasInitialized is still unset, so loggedInOnLaunch reflects the
// state before any login made during onboarding. stepDidFinish() relies on that.
OnboardingManager::OnboardingManager(Environment environment) : environment_(std::move(environment)) {
    if (!hasInitialized) {
        hasInitialized = true;
        loggedInOnLaunch = environment_.hasSession();
    }
}

// Registering a step again replaces its earlier presenter. The table is shared between machines,
// and showScreen() prefers an entry in it to the built-in screen.
void OnboardingManager::registerStepPresenter(Step step, StepPresenter presenter) {
    presenters()[step] = std::move(presenter);
}

// The work is deferred to the main queue and holds the machine weakly, so a machine released
// before then builds nothing. The machine must be owned by a shared_ptr for weak_from_this() to
// work.
void OnboardingManager::start() {
    std::weak_ptr<OnboardingManager> weak = weak_from_this();
    platform::DispatchQueue::main().async([weak] {
        if (auto self = weak.lock()) self->buildQueue();
    });
}

void OnboardingManager::sortQueue() {
    std::stable_sort(queue.begin(), queue.end(), [](Step a, Step b) { return priority(a) < priority(b); });
}

// Keeps at most one entry for a step by removing the old one before adding. It can also be called
// late, from an asynchronous answer: the step is sorted into place, and the front of the queue is
// shown at once if no step is current.
void OnboardingManager::enqueue(Step step) {
    if (auto it = std::find(queue.begin(), queue.end(), step); it != queue.end()) queue.erase(it);
    queue.push_back(step);
    sortQueue();
    if (!currentStep && !queue.empty()) show(queue.front());
}

// Rebuilds the queue from scratch. While the container is still on its way up, enqueue() only
// collects steps, so the one shown first is the lowest priority number gathered by then, not the
// first one added.
void OnboardingManager::buildQueue() {
    queue.clear();
    const bool session = environment_.hasSession();
    // Consent is needed without a session if either hash is missing; having just one of the two is
    // not enough.
    if (!session && (!sha256TermsOfService || !sha256PrivacyPolicy)) enqueue(Step::Consent);
    if (!flag(managers::SettingsManager::keyHasSeenOnboardingInfo)) enqueue(Step::Info);
    enqueueLoginOrSession();
    // May repeat the Session step that the line above added; enqueue() reduces the two to one.
    if (accountKitCode) enqueue(Step::Session);
    enqueueTrackingPromptIfNeeded();
    if (!environment_.hasSelectedAccessNumber()) enqueue(Step::AccessNumber);
    enqueuePushPermissionIfNeeded();
    enqueueContactsPermissionIfNeeded();
    enqueueEmailIfNeeded();
    if (!flag(keyHasViewedTutorial)) enqueue(Step::Tutorial);
}

void OnboardingManager::enqueueLoginOrSession() {
    if (environment_.hasSession()) return;
    // Only an explicit false selects Session. A flag that is true or missing gives Login.
    enqueue(environment_.remoteFlag("use_firebase2FA") == std::optional<bool>(false) ? Step::Session : Step::Login);
}

void OnboardingManager::enqueueTrackingPromptIfNeeded() {
    if (!environment_.trackingAuthorizationUndetermined()) return;
    // The default is the other way round here: a missing flag means no prompt, and only an
    // explicit true adds it.
    if (environment_.remoteFlag("show_idfa_prompt_before_paywall") == std::optional<bool>(true)) {
        enqueue(Step::TrackingPrompt);
    }
}

// Gives the combined step unless the flag is explicitly false. When push and contacts are both
// undecided, both ask for CombinedPermissions and enqueue() leaves one entry; with the flag false
// they stay two steps, push (80) before contacts (90).
OnboardingManager::Step OnboardingManager::permissionStep(Step separate) const {
    return environment_.remoteFlag("combined_permissions") == std::optional<bool>(false) ? separate
                                                                                          : Step::CombinedPermissions;
}

// The authorization answer may come after buildQueue() has returned, so the callback holds the
// machine weakly and relies on enqueue() to sort the step into place.
void OnboardingManager::enqueuePushPermissionIfNeeded() {
    std::weak_ptr<OnboardingManager> weak = weak_from_this();
    auto answer = [weak](bool determined) {
        auto self = weak.lock();
        if (!self || determined) return;
        self->enqueue(self->permissionStep(Step::PushPermission));
    };
    // The launch argument skips the real status and acts as if it were undecided, until the UI
    // testing flag records that the test has continued.
    if (environment_.hasLaunchArgument(PushNotificationsManager::forcePromptPermissionsArgument) &&
        !onboardingUITestingDidContinue.load()) {
        answer(false);
        return;
    }
    environment_.notificationAuthorizationDetermined(answer);
}

void OnboardingManager::enqueueContactsPermissionIfNeeded() {
    if (environment_.contactsAuthorizationNotDetermined()) enqueue(permissionStep(Step::ContactsPermission));
}

void OnboardingManager::enqueueEmailIfNeeded() {
    if (flag(keyHasViewedEmail)) return;
    if (!environment_.isEmailStepEnabled()) {
        // With the step disabled, it is marked as viewed, so turning the setting on later does not
        // bring the step back for this user.
        platform::UserDefaults::standard()->set(platform::PropertyList(true), keyHasViewedEmail);
        return;
    }
    std::weak_ptr<OnboardingManager> weak = weak_from_this();
    environment_.refreshAccount([weak](bool succeeded, std::optional<std::string> email) {
        auto self = weak.lock();
        // A failed refresh adds no step and leaves the viewed flag alone, so the next buildQueue()
        // asks again.
        if (!self || !succeeded) return;
        // Under UI testing the step is added even when the account already has an email.
        if (!email || email->empty() || self->environment_.hasLaunchArgument("--uitesting")) self->enqueue(Step::Email);
    });
}

// Makes sure the container exists, then shows the step if the container has appeared. Before that
// it leaves currentStep unset, and rootViewControllerDidAppear() calls again with whatever is at
// the front by then.
void OnboardingManager::show(Step step) {
    if (!onboardingRootViewController) {
        if (auto* window = platform::ui::Window::keyWindow()) {
            if (auto root = window->rootViewController()) root->dismiss(true);
        }
        // An environment may return a different kind of controller or none; the cast then gives
        // null and currentStep stays empty, so a later enqueue() tries again.
        auto container = std::dynamic_pointer_cast<OnboardingRootViewController>(environment_.makeContainer());
        if (!container) {
            platform::console::print("[OnboardingManager] Unable to display the " + std::string(name(step)) +
                                     " step because the onboarding view controller is nil");
            return;
        }
        // The delegate and the member are set before the container is shown, so its appearance can
        // be reported back and a further show() does not create a second container.
        container->stepDelegate = weak_from_this();
        onboardingRootViewController = container;
        isPresenting = true;
        platform::NotificationCenter::defaultCenter()->post(std::string(notificationOnboardingWillBegin));
        environment_.showAsRoot(container);
    }
    if (!isPresented) return;
    currentStep = step;
    showScreen(step);
}

void OnboardingManager::showScreen(Step step) {
    // A screen of another module presents itself; the rest are built in
    // (OnboardingStepPresentation.cpp). A step that cannot be shown stays
    // current: nothing else is shown until it finishes.
    const auto found = presenters().find(step);
    if (found != presenters().end()) {
        // A registered presenter reports failure by returning false, which is only logged; the
        // built-in screen is not used as a fallback.
        if (!found->second(*this, *onboardingRootViewController)) {
            platform::console::print(step == Step::Tutorial
                                         ? std::string(tutorialUnavailableLine)
                                         : "[OnboardingManager] Unable to display the " + std::string(name(step)) + " step");
        }
        return;
    }
    presentBuiltIn(step, *onboardingRootViewController);
}

// Moves the flow on by one step and ends it when nothing is left. currentStep is cleared before
// the next show(), and previousStep keeps the finished one.
void OnboardingManager::stepDidFinish() {
    previousStep = currentStep;
    if (currentStep) {
        // The finished step is searched for because it need not be at the front. If Email (100)
        // arrives while Tutorial (110) is on screen, Email sorts ahead; removing the front would
        // drop Email and show Tutorial again.
        if (auto it = std::find(queue.begin(), queue.end(), *currentStep); it != queue.end()) queue.erase(it);
    }
    currentStep.reset();
    if (!queue.empty()) {
        show(queue.front());
        return;
    }
    loginCoordinator.reset();
    platform::NotificationCenter::defaultCenter()->post(std::string(notificationOnboardingWillFinish));
    if (!onboardingRootViewController) return;
    std::weak_ptr<OnboardingManager> weak = weak_from_this();
    onboardingRootViewController->dismissWithFade([weak] {
        auto self = weak.lock();
        if (!self) return;
        // The first main screen event is sent only if there was no session at launch, that is,
        // when the user came in through onboarding.
        if (!self->loggedInOnLaunch) self->environment_.sendScreenEvent(firstMainScreenEvent);
        // The container and isPresented are cleared before the callback, so code run from it finds
        // onboarding closed, and a step enqueued there starts with a new container.
        self->onboardingRootViewController.reset();
        self->isPresented = false;
        if (self->onFinishedOnboarding) self->onFinishedOnboarding();
    });
}

// isPresented must be set before show(), which otherwise returns without showing anything. This
// call brings up the first screen of the steps collected while the container was appearing.
void OnboardingManager::rootViewControllerDidAppear() {
    isPresented = true;
    isPresenting = false;
    if (!queue.empty()) show(queue.front());
}

}  // namespace quorvo::app
