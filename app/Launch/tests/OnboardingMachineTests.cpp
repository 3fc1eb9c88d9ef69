// The onboarding step machine: which steps a user gets, in which order, and
// the container's life around them.
#include <gtest/gtest.h>

#include <map>
#include <type_traits>

#include "QuorvoLaunch/Onboarding/OnboardingManager.hpp"
#include "QuorvoManagers/SettingsManager.hpp"
#include "platform/core/Console.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/testing/World.hpp"
#include "platform/uikit/UIDriver.hpp"
#include "platform/uikit/Window.hpp"
#include "platform/core/ResetHooks.hpp"

using namespace quorvo::app;
using Step = OnboardingManager::Step;
using namespace std::chrono_literals;

namespace {

// A device whose answers the test sets.
struct Device {
    bool session = false;
    // Values are property lists rather than plain bools, so a case can store a value of the wrong
    // type. std::less<> lets find() take the string_view key without building a std::string first.
    std::map<std::string, platform::PropertyList, std::less<>> remote;
    std::vector<std::string> arguments;
    bool accessNumber = false;
    bool pushDetermined = false;
    bool contactsUndetermined = true;
    bool trackingUndetermined = true;
    bool emailStep = false;
    // The account's e-mail reaches the machine only when refreshSucceeds is true. An empty string
    // then means an account without an e-mail, which is a different answer from the nullopt of a
    // failed refresh.
    std::optional<std::string> email = "a@b.c";
    bool refreshSucceeds = true;
    // The default is the class the machine accepts. Tests swap in null or a plain ViewController
    // to keep the machine from presenting anything.
    std::function<std::shared_ptr<platform::ui::ViewController>()> container = [] {
        return std::make_shared<OnboardingRootViewController>();
    };
    // Holds what was passed to showAsRoot instead of putting it in a window, so the size tells how
    // many containers a run has shown.
    std::vector<std::shared_ptr<platform::ui::ViewController>> roots;
    std::vector<std::string> screenEvents;
};

// The lambdas keep a reference to the device, not a copy: a field changed after the machine is
// made changes the next answer. The device must therefore stay alive, at the same address, for as
// long as the machine may ask.
OnboardingManager::Environment environment(Device& d) {
    OnboardingManager::Environment e;
    e.hasSession = [&d] { return d.session; };
    // A missing key and a value that is not a bool both give nullopt, so the machine uses its
    // default. The string "false" under use_firebase2FA therefore still yields Login, while the
    // bool false yields Session.
    e.remoteFlag = [&d](std::string_view key) -> std::optional<bool> {
        auto found = d.remote.find(key);
        if (found == d.remote.end() || !found->second.get_if<bool>()) return std::nullopt;
        return *found->second.get_if<bool>();
    };
    e.hasLaunchArgument = [&d](std::string_view a) {
        return std::find(d.arguments.begin(), d.arguments.end(), a) != d.arguments.end();
    };
    e.hasSelectedAccessNumber = [&d] { return d.accessNumber; };
    // Answers before returning, as refreshAccount below does, so no event loop has to run between
    // buildQueue() and reading the queue.
    e.notificationAuthorizationDetermined = [&d](std::function<void(bool)> answer) { answer(d.pushDetermined); };
    e.contactsAuthorizationNotDetermined = [&d] { return d.contactsUndetermined; };
    e.trackingAuthorizationUndetermined = [&d] { return d.trackingUndetermined; };
    e.isEmailStepEnabled = [&d] { return d.emailStep; };
    e.refreshAccount = [&d](std::function<void(bool, std::optional<std::string>)> answer) {
        answer(d.refreshSucceeds, d.refreshSucceeds ? d.email : std::nullopt);
    };
    e.showAsRoot = [&d](const std::shared_ptr<platform::ui::ViewController>& c) { d.roots.push_back(c); };
    // Looks the maker up at call time, so a test can replace device.container halfway through a
    // run.
    e.makeContainer = [&d] { return d.container(); };
    e.sendScreenEvent = [&d](std::string_view event) { d.screenEvents.emplace_back(event); };
    return e;
}

// Members are destroyed in reverse order, so the machine goes before the device its environment
// refers to, and the world goes last. The destructor body runs before any of them is destroyed,
// while the saved screen maker still exists.
class OnboardingMachine : public ::testing::Test {
protected:
    // The consent step's screen maker is the process's: each test starts
    // from the shipped one and leaves it as it found it.
    ~OnboardingMachine() override { OnboardingManager::consentScreenFactory() = shippedConsentScreen_; }
    // Made on the first call, so whatever a test sets on the device before that is the state at
    // launch. Later calls return the same machine until machine_ is reset.
    std::shared_ptr<OnboardingManager> machine() {
        if (!machine_) machine_ = OnboardingManager::make(environment(device));
        return machine_;
    }
    // Runs buildQueue() directly, without enqueue(), and returns a copy of the queue, which later
    // changes in the machine do not touch.
    std::vector<Step> built() {
        auto m = machine();
        m->buildQueue();
        return m->queue;
    }
    platform::test::World world;
    Device device;
    std::shared_ptr<OnboardingManager> machine_;
    // consentScreenFactory() returns a reference to the live maker. Without remove_reference_t
    // this member would be that same reference, and the destructor would assign the maker to
    // itself instead of restoring a copy.
    std::remove_reference_t<decltype(OnboardingManager::consentScreenFactory())> shippedConsentScreen_ =
        OnboardingManager::consentScreenFactory();
};

TEST_F(OnboardingMachine, TheQueueFollowsTheDeviceAndTheRemoteFlags) {
    const struct Case {
        const char* name;
        // Applied to a default Device, so a case names just its differences from the fresh install
        // in the first row.
        std::function<void(Device&)> setUp;
        std::vector<Step> expected;
    } cases[] = {
        {"fresh install", [](Device&) {},
         {Step::Consent, Step::Info, Step::Login, Step::AccessNumber, Step::CombinedPermissions, Step::Tutorial}},
        {"use_firebase2FA false", [](Device& d) { d.remote["use_firebase2FA"] = platform::PropertyList(false); },
         {Step::Consent, Step::Info, Step::Session, Step::AccessNumber, Step::CombinedPermissions, Step::Tutorial}},
        {"use_firebase2FA of the wrong type",
         [](Device& d) { d.remote["use_firebase2FA"] = platform::PropertyList("false"); },
         {Step::Consent, Step::Info, Step::Login, Step::AccessNumber, Step::CombinedPermissions, Step::Tutorial}},
        {"combined_permissions false", [](Device& d) { d.remote["combined_permissions"] = platform::PropertyList(false); },
         {Step::Consent, Step::Info, Step::Login, Step::AccessNumber, Step::PushPermission, Step::ContactsPermission,
          Step::Tutorial}},
        {"tracking prompt flag", [](Device& d) { d.remote["show_idfa_prompt_before_paywall"] = platform::PropertyList(true); },
         {Step::Consent, Step::Info, Step::Login, Step::TrackingPrompt, Step::AccessNumber, Step::CombinedPermissions,
          Step::Tutorial}},
        {"tracking decided",
         [](Device& d) {
             // The flag alone adds TrackingPrompt between Login and AccessNumber, as the case
             // above shows. Here the status is already decided, so the same flag adds nothing.
             d.remote["show_idfa_prompt_before_paywall"] = platform::PropertyList(true);
             d.trackingUndetermined = false;
         },
         {Step::Consent, Step::Info, Step::Login, Step::AccessNumber, Step::CombinedPermissions, Step::Tutorial}},
        {"signed in with everything done",
         [](Device& d) {
             d.session = true;
             d.accessNumber = true;
             d.pushDetermined = true;
             d.contactsUndetermined = false;
             // The info and tutorial marks live in UserDefaults and not in the Device, so
             // replacing the device does not undo them; the loop below has to remove them by key.
             platform::UserDefaults::standard()->set(platform::PropertyList(true),
                                                     quorvo::managers::SettingsManager::keyHasSeenOnboardingInfo);
             platform::UserDefaults::standard()->set(platform::PropertyList(true), OnboardingManager::keyHasViewedTutorial);
         },
         {}},
        {"only push undecided", [](Device& d) { d.contactsUndetermined = false; },
         {Step::Consent, Step::Info, Step::Login, Step::AccessNumber, Step::CombinedPermissions, Step::Tutorial}},
        {"forced permission prompt under UI testing",
         [](Device& d) {
             // With push and contacts both decided there is nothing left to ask, and it is the
             // launch argument that brings CombinedPermissions into the expected queue.
             d.pushDetermined = true;
             d.contactsUndetermined = false;
             d.arguments = {"--uitesting-forcePromptPermissions"};
         },
         {Step::Consent, Step::Info, Step::Login, Step::AccessNumber, Step::CombinedPermissions, Step::Tutorial}},
        {"e-mail step on, account without e-mail",
         [](Device& d) {
             d.emailStep = true;
             // Empty but present: the refresh succeeds and reports no address, which places Email
             // between CombinedPermissions and Tutorial.
             d.email = "";
         },
         {Step::Consent, Step::Info, Step::Login, Step::AccessNumber, Step::CombinedPermissions, Step::Email,
          Step::Tutorial}},
        {"e-mail step on, account with e-mail", [](Device& d) { d.emailStep = true; },
         {Step::Consent, Step::Info, Step::Login, Step::AccessNumber, Step::CombinedPermissions, Step::Tutorial}},
        {"e-mail step on, refresh failed",
         [](Device& d) {
             d.emailStep = true;
             // The answer becomes nullopt, so it is unknown whether the account has an e-mail, and
             // the step is left out rather than shown on a guess.
             d.refreshSucceeds = false;
         },
         {Step::Consent, Step::Info, Step::Login, Step::AccessNumber, Step::CombinedPermissions, Step::Tutorial}},
    };
    for (const auto& c : cases) {
        platform::runResetHooks();
        // Building a queue can itself write a mark: with the e-mail step off, as in the first
        // case, keyHasViewedEmail is set. Left in place, it would keep Email out of the later case
        // that expects it.
        for (std::string_view key : {quorvo::managers::SettingsManager::keyHasSeenOnboardingInfo,
                                     OnboardingManager::keyHasViewedTutorial, OnboardingManager::keyHasViewedEmail}) {
            platform::UserDefaults::standard()->removeObject(key);
        }
        device = Device{};
        // Drops the previous case's machine so that built() makes a new one. The device was
        // assigned in place, so its address has not changed.
        machine_.reset();
        device.container = [] { return nullptr; };  // nothing is shown: only the queue matters
        c.setUp(device);
        // All rows run inside one test, so the row's name in the message tells which one failed;
        // EXPECT lets the remaining rows run.
        EXPECT_EQ(built(), c.expected) << c.name;
    }
}

TEST_F(OnboardingMachine, TheEmailStepSwitchedOffIsMarkedSeenForGood) {
    EXPECT_FALSE(platform::UserDefaults::standard()->boolValue(OnboardingManager::keyHasViewedEmail));
    // Called for its side effect: building the queue with emailStep false writes the mark checked
    // next.
    built();
    EXPECT_TRUE(platform::UserDefaults::standard()->boolValue(OnboardingManager::keyHasViewedEmail));
    device.emailStep = true;
    device.email = "";
    // Same machine, now with the answers that put Email in the queue in the table test above. The
    // stored mark outweighs them.
    const auto queue = built();
    EXPECT_EQ(std::find(queue.begin(), queue.end(), Step::Email), queue.end()) << "never considered again";
}

TEST_F(OnboardingMachine, EnqueueKeepsOneCopyInPriorityOrder) {
    device.container = [] { return nullptr; };
    auto m = machine();
    m->currentStep = Step::Consent;  // something is on screen: nothing new is shown
    // Six calls leave five entries: the second Login is dropped, and Consent, added last, ends up
    // first. The order comes from the steps' priority, not from the order of the calls.
    for (Step s : {Step::Tutorial, Step::Login, Step::Info, Step::Login, Step::CombinedPermissions, Step::Consent}) {
        m->enqueue(s);
    }
    EXPECT_EQ(m->queue, (std::vector<Step>{Step::Consent, Step::Info, Step::Login, Step::CombinedPermissions, Step::Tutorial}));
}

TEST_F(OnboardingMachine, StatesFromIdleThroughStepsToFinished) {
    std::vector<std::string> posted;
    auto center = platform::NotificationCenter::defaultCenter();
    // No name and no sender means that every notification arrives here, so the prefix test keeps
    // just the machine's own.
    auto token = center->addObserver(std::nullopt, nullptr, [&](const platform::Notification& n) {
        if (n.name.rfind("OnboardingManager.", 0) == 0) posted.push_back(n.name);
    });
    int finished = 0;
    auto m = machine();
    m->onFinishedOnboarding = [&] { ++finished; };
    // idle → presenting: the container becomes the root and fades in.
    m->enqueue(Step::Info);
    ASSERT_EQ(device.roots.size(), 1U);
    EXPECT_TRUE(m->isPresenting);
    EXPECT_FALSE(m->isPresented);
    EXPECT_FALSE(m->currentStep) << "no step before the fade-in ends";
    EXPECT_EQ(posted, std::vector<std::string>{std::string(OnboardingManager::notificationOnboardingWillBegin)});
    // Arrives while the container is still fading in. It joins the queue ahead of Info, which is
    // why Consent and not Info becomes the first step shown.
    m->enqueue(Step::Consent);
    EXPECT_EQ(device.roots.size(), 1U) << "one container per run";
    // presenting → showing the head.
    m->rootViewControllerDidAppear();
    EXPECT_FALSE(m->isPresenting);
    EXPECT_TRUE(m->isPresented);
    EXPECT_EQ(m->currentStep, Step::Consent);
    EXPECT_EQ(m->queue, (std::vector<Step>{Step::Consent, Step::Info})) << "the head stays until it finishes";
    device.container = [] { return nullptr; };
    // Consent leaves the queue and becomes previousStep, and Info is shown in the container
    // already on screen. A request for another container would now get null.
    m->stepDidFinish();
    EXPECT_EQ(m->previousStep, Step::Consent);
    EXPECT_EQ(m->currentStep, Step::Info);
    // Info was the last entry, so this call starts the ending: the notification is posted at once,
    // while the callback and the release of the container wait for the fade-out.
    m->stepDidFinish();
    EXPECT_FALSE(m->currentStep);
    EXPECT_EQ(posted.back(), OnboardingManager::notificationOnboardingWillFinish);
    EXPECT_EQ(finished, 0) << "only once the fade-out has ended";
    world.advance(600ms);
    world.runUntilIdle();
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(m->onboardingRootViewController);
    EXPECT_FALSE(m->isPresented);
    // Two steps ran, yet Info contributes no event: the first entry comes from Consent and the
    // second from the end of the onboarding.
    EXPECT_EQ(device.screenEvents,
              (std::vector<std::string>{"screen_initial_consent", "screen_main_screen_first_view"}));
    center->removeObserver(token);
}

TEST_F(OnboardingMachine, AUserSignedInAtLaunchSendsNoFirstViewEvent) {
    // Has to be set before machine() is called: loggedInOnLaunch is already true before any step
    // has been queued.
    device.session = true;
    auto m = machine();
    EXPECT_TRUE(m->loggedInOnLaunch);
    m->enqueue(Step::AccessNumber);
    m->rootViewControllerDidAppear();
    m->stepDidFinish();
    world.advance(600ms);
    world.runUntilIdle();
    EXPECT_TRUE(device.screenEvents.empty());
}

TEST_F(OnboardingMachine, AContainerOfTheWrongClassLogsAndShowsNothing) {
    platform::console::Capture console;
    // Not null, but not an OnboardingRootViewController either. The machine treats it like a
    // missing container, which is why the message speaks of nil.
    device.container = [] { return std::make_shared<platform::ui::ViewController>(); };
    auto m = machine();
    m->enqueue(Step::Login);
    EXPECT_TRUE(console.contains(
        "[OnboardingManager] Unable to display the Login step because the onboarding view controller is nil"));
    EXPECT_TRUE(device.roots.empty());
    EXPECT_FALSE(m->isPresenting);
    // Keeping Login queued means a failed attempt to present loses no step.
    EXPECT_EQ(m->queue, std::vector<Step>{Step::Login}) << "the queue is left as it was";
}

TEST_F(OnboardingMachine, TheContainerFadesInThenCallsTheMachineOnce) {
    platform::ui::test::Driver ui;
    auto window = std::make_shared<platform::ui::Window>();
    window->makeKeyAndVisible();
    auto container = std::make_shared<OnboardingRootViewController>();
    struct Counter : OnboardingRootViewControllerDelegate {
        int calls = 0;
        void rootViewControllerDidAppear() override { ++calls; }
    };
    auto counter = std::make_shared<Counter>();
    // Set before the container becomes the root, because its appearance starts the fade that ends
    // in the delegate call.
    container->stepDelegate = counter;
    window->setRootViewController(container);
    ui.runUntilIdle();
    EXPECT_EQ(counter->calls, 0) << "not before the fade-in ends";
    // Just past the half-second fade, so both the final alpha and the single call can be checked.
    ui.advance(510ms);
    EXPECT_EQ(container->view()->alpha(), 1);
    EXPECT_EQ(counter->calls, 1);
    // Called by hand to stand for the container appearing again after its first fade-in.
    container->viewWillAppear(false);
    ui.advance(510ms);
    EXPECT_EQ(counter->calls, 1) << "a later appearance finds alpha 1: no second call";
    bool done = false;
    // The completion runs after the fade back to alpha 0, not at the call itself.
    container->dismissWithFade([&] { done = true; });
    ui.advance(510ms);
    EXPECT_TRUE(done);
    EXPECT_EQ(container->view()->alpha(), 0);
}

}  // namespace
