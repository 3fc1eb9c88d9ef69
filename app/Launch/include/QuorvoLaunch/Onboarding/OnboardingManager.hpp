#pragma once
// The onboarding step machine: builds the queue of steps the current user
// still has to go through (session state, stored flags, remote flags,
// permission states), keeps it ordered by each step's priority, shows the
// head in the onboarding container made window root, and when the queue
// runs empty fades the container out and calls `onFinishedOnboarding`.
// Main thread only.
//
//   auto machine = OnboardingManager::shared();
//   machine->onFinishedOnboarding = [] { /* show the main screen */ };
//   machine->start();   // builds the queue on the main queue
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "QuorvoLaunch/Onboarding/OnboardingRootViewController.hpp"
#include "QuorvoUI/Coordinator.hpp"
#include "platform/rx/DisposeBag.hpp"
#include "platform/uikit/ViewController.hpp"

namespace quorvo::app {

class OnboardingManager : public OnboardingRootViewControllerDelegate,
                          public std::enable_shared_from_this<OnboardingManager> {
public:
    enum class Step {
        Consent,
        Login,
        Session,
        TrackingPrompt,
        AccessNumber,
        CombinedPermissions,
        PushPermission,
        ContactsPermission,
        Email,
        Tutorial,
        Info,
    };
    static int priority(Step step);
    /// The case name ("Consent", "AccessNumber", ...).
    static std::string_view name(Step step);

    static constexpr std::string_view keyHasViewedTutorial = "OnboardingManager.HasViewedTutorial";
    static constexpr std::string_view keyHasViewedEmail = "OnboardingManager.HasViewedEmail";
    static constexpr std::string_view notificationOnboardingWillBegin = "OnboardingManager.NotificationOnboardingWillBegin";
    static constexpr std::string_view notificationOnboardingWillFinish = "OnboardingManager.NotificationOnboardingWillFinish";
    static constexpr std::string_view firstMainScreenEvent = "screen_main_screen_first_view";

    /// The login step's flow: a coordinator with its two endings.
    struct LoginFlow {
        std::shared_ptr<ui::Coordinator> coordinator;
        std::function<void(std::function<void()>)> setOnComplete;
        std::function<void(std::function<void()>)> setOnCancelled;
    };

    /// The consent step's screen, made by the module that owns it: the
    /// controller, how to install its `onContinue`, and its view model's
    /// two hashes (privacy policy, terms of service) when it reports back.
    struct ConsentScreen {
        std::shared_ptr<platform::ui::ViewController> screen;
        std::function<void(std::function<void()>)> setOnContinue;
        std::function<std::pair<std::optional<std::string>, std::optional<std::string>>()> hashes;
    };
    /// Makes the consent screen (the storyboard "Onboarding", identifier
    /// "consent"), or nothing; unset, the consent step cannot be shown.
    static std::function<std::optional<ConsentScreen>()>& consentScreenFactory();

    static constexpr std::string_view hashesMissingLine =
        "[OnboardingManager] Unable to continue because the hashes are not available";
    /// The tutorial step's screen could not be made (built in or registered).
    static constexpr std::string_view tutorialUnavailableLine =
        "[OnboardingManager] Unable to display tutorial step because the view controller is nil";
    /// The custom push transition of the consent and login steps.
    static constexpr double pushTransitionDuration = 0.5;
    static constexpr double loginRetryDelay = 1.0;
    static constexpr double contentUpdateDelay = 2.0;

    /// What the machine asks of the rest of the application. The live values
    /// read the app API, the remote configuration, the push manager and the
    /// account store; tests replace single answers.
    struct Environment {
        std::function<bool()> hasSession;
        /// A remote flag: only a Boolean counts, anything else is absent.
        std::function<std::optional<bool>(std::string_view key)> remoteFlag;
        std::function<bool(std::string_view argument)> hasLaunchArgument;
        /// The recording line's access number is chosen.
        std::function<bool()> hasSelectedAccessNumber;
        /// Answers on main whether notification authorisation is determined.
        std::function<void(std::function<void(bool determined)>)> notificationAuthorizationDetermined;
        std::function<bool()> contactsAuthorizationNotDetermined;
        /// iOS 14.5 or later, and tracking authorisation not determined or restricted.
        std::function<bool()> trackingAuthorizationUndetermined;
        std::function<bool()> isEmailStepEnabled;
        /// Refreshes the account; answers its e-mail on success, nothing on
        /// failure or cancellation (then `succeeded` is false).
        std::function<void(std::function<void(bool succeeded, std::optional<std::string> email)>)> refreshAccount;
        /// The window root's controller (to dismiss what it presents) and
        /// making a controller the window root.
        std::function<void(const std::shared_ptr<platform::ui::ViewController>&)> showAsRoot;
        /// The container as the "Onboarding" storyboard's initial controller.
        std::function<std::shared_ptr<platform::ui::ViewController>()> makeContainer;
        /// A screen event ("screen_main_screen_first_view", the steps'
        /// screen events): the engagement service's event, no parameters.
        std::function<void(std::string_view)> sendScreenEvent;
        /// The login flow of the login step, over the accepted documents'
        /// hashes (privacy policy, terms of service).
        std::function<std::shared_ptr<LoginFlow>(const std::string& ppHash, const std::string& tosHash)> makeLogin;

        static Environment live();
    };

    static std::shared_ptr<OnboardingManager> shared();
    /// Makes `machine` the shared one (tests: the session step's screen
    /// reads the shared machine's code and hashes).
    static void setShared(std::shared_ptr<OnboardingManager> machine);
    /// A machine over `environment` (tests).
    static std::shared_ptr<OnboardingManager> make(Environment environment);
    explicit OnboardingManager(Environment environment);

    std::function<void()> onFinishedOnboarding;
    std::optional<Step> currentStep;
    bool isPresenting = false;
    bool isPresented = false;
    std::optional<Step> previousStep;
    std::optional<std::string> accountKitCode;
    std::optional<std::string> sha256PrivacyPolicy;
    std::optional<std::string> sha256TermsOfService;
    bool hasInitialized = false;
    bool loggedInOnLaunch = false;
    std::shared_ptr<OnboardingRootViewController> onboardingRootViewController;
    std::vector<Step> queue;
    /// Subscriptions made for step screens.
    platform::rx::DisposeBag disposeBag;
    /// Keep the login flow and the tracking pre-prompt alive while shown.
    std::shared_ptr<LoginFlow> loginCoordinator;
    std::shared_ptr<ui::Coordinator> allowTrackingCoordinator;

    /// How a step's screen is shown in the container; set by the screen's
    /// own module. A step without one logs and stays current.
    using StepPresenter = std::function<bool(OnboardingManager&, OnboardingRootViewController&)>;
    static void registerStepPresenter(Step step, StepPresenter presenter);

    /// Schedules `buildQueue` on the main queue.
    void start();
    void buildQueue();
    void enqueue(Step step);
    void show(Step step);
    void stepDidFinish();
    void rootViewControllerDidAppear() override;
    /// A step's screen event, unless the user was signed in at launch.
    void sendStepScreenEvent(std::string_view event);

private:
    void sortQueue();
    void enqueueLoginOrSession();
    void enqueueTrackingPromptIfNeeded();
    void enqueuePushPermissionIfNeeded();
    void enqueueContactsPermissionIfNeeded();
    void enqueueEmailIfNeeded();
    Step permissionStep(Step separate) const;
    void showScreen(Step step);

    // The presentation of each step (OnboardingStepPresentation.cpp).
    bool presentBuiltIn(Step step, OnboardingRootViewController& container);
    void presentConsent(OnboardingRootViewController& container);
    void consentDidContinue(std::optional<std::string> privacyPolicy, std::optional<std::string> termsOfService);
    void presentInfo(OnboardingRootViewController& container);
    void presentSession(OnboardingRootViewController& container);
    void presentAccessNumber(OnboardingRootViewController& container);
    void presentEmail(OnboardingRootViewController& container);
    void presentLogin();
    void presentTrackingPrompt(OnboardingRootViewController& container);
    /// A storyboard step of this module's screens: made, checked, its
    /// `onContinue` set to finish the step, pushed animated.
    template <class Screen>
    void presentContinueStep(OnboardingRootViewController& container, const char* identifier,
                             std::string_view event, std::string_view failure);
    void pushStep(OnboardingRootViewController& container, const std::shared_ptr<platform::ui::ViewController>& screen,
                  bool animated, std::string_view event);
    /// The one-time code and both hashes go (login done, session made or failed).
    void forgetCodeAndHashes();
    void forgetCodeAndHashesAndFinish();
    /// The push from the right over the window that shows the container.
    void addPushTransition(OnboardingRootViewController& container);

    Environment environment_;
};

}  // namespace quorvo::app
