#pragma once
// The root coordinator from launch to exit: shows the splash screen, starts
// the app-side set-up, shows the legal-update screen when it is due, waits
// for the remote configuration and the set-up, then shows the main screen
// (with a session) or hands over to the onboarding step machine; afterwards
// every session or access-number notification makes the machine check
// again. Also the splash screen and the launch-time readiness holder.
// Main thread only.
#include <functional>
#include <memory>
#include <string_view>

#include "QuorvoRecord/FreemiumCoordinator.hpp"
#include "QuorvoUI/BaseViewController.hpp"
#include "platform/concurrency/Timer.hpp"
#include "platform/rx/DisposeBag.hpp"
#include "platform/rx/ReplaySubject.hpp"
#include "platform/uikit/Label.hpp"

namespace quorvo::app {

/// The splash screen: "label.loading" and dots counting 0 to 3 every 0.55 s.
class SplashViewController : public ui::BaseViewController {
public:
    static constexpr double dotsInterval = 0.55;
    static constexpr std::string_view viewIdentifier = "splash";

    ~SplashViewController() override;

    std::shared_ptr<platform::ui::Label> loadingLabel;
    std::shared_ptr<platform::ui::Label> animatedDotsLabel;
    std::shared_ptr<platform::Timer> timer;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewDidAppear(bool animated) override;
};

/// The process-wide launch flag: the set-up completion has run.
bool appSetupFinished();

/// Launch-time readiness that first-run screens wait for: emits once the
/// documents the consent screen shows have been asked for.
class InitialDataManager {
public:
    static std::shared_ptr<InitialDataManager> shared();
    InitialDataManager();

    platform::rx::ReplaySubject<bool> hasInitialData{1};
    platform::rx::DisposeBag disposeBag;
};

/// The legal-history test: the developer switch, else the stored
/// "hasInstalledAppBeforeFirstZNTLegalUpdate" Boolean (absent or not a
/// Boolean: true).
bool hasUserAcceptedLegalBeforeZNT();

class SplashCoordinator : public std::enable_shared_from_this<SplashCoordinator> {
public:
    static constexpr std::string_view forceLegalAcceptedKey = "secret_menu_shouldForceLegalAcceptedBeforeZntStatus";
    static constexpr std::string_view launchEvent = "phone_login_status_available";
    static constexpr double refreshDelay = 0.1;

    /// Does the launch (creation must go through this: the subscriptions
    /// hold the coordinator weakly).
    static std::shared_ptr<SplashCoordinator> make();

    /// A new, empty controller (the coordinator contract).
    std::shared_ptr<platform::ui::ViewController> start();

    platform::rx::DisposeBag disposeBag;
    platform::rx::ReplaySubject<bool> corvaneRefreshed{1};
    platform::rx::ReplaySubject<bool> needOnboarding{1};
    platform::rx::ReplaySubject<bool> hasTambloFinishedStarting{1};
    std::shared_ptr<SplashViewController> splash;

    /// The main tab screen's coordinator, made with this one and kept for
    /// the whole run; its `start` becomes the window root each time the
    /// main screen is due.
    std::shared_ptr<record::FreemiumCoordinator> freemiumCoordinator = record::FreemiumCoordinator::make();

private:
    void launch();
    void decide();
    void showMainScreen();
};

}  // namespace quorvo::app
