/*
 * Takes the app from launch to the main screen or to onboarding. A splash with counting dots is
 * the root while app setup runs, including a legal update if one is due; the coordinator then
 * looks for a session and picks the way on. Onboarding starts only once needOnboarding and
 * corvaneRefreshed have both fired, so an early request waits for the delayed refresh. A separate
 * shared object reports when the legal documents have been asked for, which does not depend on
 * their answers.
 */
#include "QuorvoLaunch/Onboarding/SplashCoordinator.hpp"

#include <atomic>

#include "QuorvoLaunch/AppSetup.hpp"
#include "QuorvoLaunch/Onboarding/OnboardingManager.hpp"
#include "QuorvoLocalization/Localization.hpp"
#include "QuorvoManagers/CorvaneManager.hpp"
#include "QuorvoManagers/DeveloperAccountMigrationManager.hpp"
#include "QuorvoManagers/TambloAnalyticsManager.hpp"
#include "QuorvoSDK/DocumentsService.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "QuorvoSDK/SessionService.hpp"
#include "QuorvoUI/RootShowable.hpp"
#include "ZNTLegal/LegalAcceptanceStyle.hpp"
#include "ZNTLegal/ZNTLegal.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/concurrency/DispatchTime.hpp"
#include "platform/concurrency/Hop.hpp"
#include "platform/concurrency/MainExecutor.hpp"
#include "platform/core/Console.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/rx/CombineLatest.hpp"
#include "platform/uikit/Color.hpp"
#include "platform/uikit/Image.hpp"
#include "platform/uikit/View.hpp"

namespace quorvo::app {
namespace {

std::atomic<bool>& setupFinishedFlag() {
    // The flag is allocated once and never freed, so the reset hook and late readers cannot meet a
    // destroyed object at exit. A reset sets it back to false in place.
    static std::atomic<bool>* flag = [] {
        auto* f = new std::atomic<bool>(false);
        platform::registerResetHook("QuorvoApp.appSetupFinished", [f] { *f = false; });
        return f;
    }();
    return *flag;
}

bool splashHasSession() { return sdk::QuorvoSDK::shared()->sessionService().current != nullptr; }

// The style of the legal-update screen; nothing when an asset colour is
// missing from the catalogue (there is no fallback palette).
std::optional<zntlegal::LegalAcceptanceStyle> legalStyle(bool acceptedBefore) {
    namespace ui = platform::ui;
    const auto background = ui::Color::named("ZNTLegal/background");
    const auto acceptBackground = ui::Color::named("ZNTLegal/acceptButtonBackground");
    const auto white = ui::Color::named("ZNT/white");
    const auto gray = ui::Color::named("ZNT/gray50");
    const auto title = ui::Color::named("ZNTLegal/agreementTitle");
    const auto text = ui::Color::named("ZNTLegal/agreementText");
    if (!background || !acceptBackground || !white || !gray || !title || !text) {
        platform::console::print("[SplashCoordinator] The legal screen's asset colours are missing");
        return std::nullopt;
    }
    using Style = zntlegal::LegalAcceptanceStyle;
    // Six colours fill eight places: the text and title colours are each used twice.
    return Style(Style::Palette(*background, *acceptBackground, *white, *gray, *title, *text, *text, *title, std::nullopt),
                 Style::Fonts(), Style::Images(ui::Image::named("ZNTLegal/legalScreenIcon")), acceptedBefore,
                 Style::LegalUrlKind::defaultURL(), Style::LegalUrlKind::defaultURL());
}

}  // namespace

bool appSetupFinished() { return setupFinishedFlag(); }

// Splash screen

SplashViewController::~SplashViewController() {
    // The timer repeats and the run loop holds on to it, so it would keep firing after the screen
    // is gone.
    if (timer) timer->invalidate();
}

void SplashViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    view()->setAccessibilityIdentifier(std::string(viewIdentifier));
    loadingLabel = std::make_shared<platform::ui::Label>();
    loadingLabel->setAccessibilityIdentifier("splash.loading");
    animatedDotsLabel = std::make_shared<platform::ui::Label>();
    animatedDotsLabel->setAccessibilityIdentifier("splash.dots");
    view()->addSubview(loadingLabel);
    view()->addSubview(animatedDotsLabel);
    loadingLabel->setText(quorvo::ui::localized("label.loading"));
}

void SplashViewController::viewDidLayoutSubviews() {
    BaseViewController::viewDidLayoutSubviews();
    // Covers a layout pass that comes before viewDidLoad has made the labels.
    if (!loadingLabel || !animatedDotsLabel) return;
    // The text and its dots sit together in the middle of the screen; the
    // dots' label keeps the room of three dots, so the text stays put while
    // they count.
    const auto bounds = view()->bounds();
    // The huge height means "no limit"; only the view's width restricts the measurement.
    const platform::ui::Size unbounded{bounds.size.width, 1e9};
    const auto text = loadingLabel->sizeThatFits(unbounded);
    platform::ui::Label widest;
    widest.setFont(animatedDotsLabel->font());
    widest.setText("...");
    const auto dots = widest.sizeThatFits(unbounded);
    // The 32 leaves 16 points free on each side when the text is too long. In a view 320 wide with
    // dots of 12, text of 100 keeps its width, starts at x = 104 and the dots follow at 204; text
    // of 400 is cut to 276 and starts at 16. The inner max keeps the width from going negative in
    // a very small view.
    const double textWidth = std::min(text.width, std::max(0.0, bounds.size.width - 32 - dots.width));
    const double height = std::max(text.height, dots.height);
    const double x = (bounds.size.width - textWidth - dots.width) / 2;
    const double y = (bounds.size.height - height) / 2;
    loadingLabel->setFrame({{x, y}, {textWidth, height}});
    animatedDotsLabel->setFrame({{x + textWidth, y}, {dots.width, height}});
}

void SplashViewController::viewDidAppear(bool animated) {
    BaseViewController::viewDidAppear(animated);
    // The screen can appear more than once; without this the old timer would run on beside the new
    // one and both would set the dots.
    if (timer) timer->invalidate();
    std::weak_ptr<platform::ui::Label> dots = animatedDotsLabel;
    // The count lives beside the block: the run loop may copy the block.
    auto counter = std::make_shared<int>(0);
    timer = platform::Timer::scheduledTimer(dotsInterval, true, [dots, counter](platform::Timer&) {
        // The ticks show 0, 1, 2 and 3 dots. The counter is then 4, so the next tick wraps it to 0
        // and the label is empty again.
        if (*counter > 3) *counter = 0;
        if (auto label = dots.lock()) label->setText(std::string(static_cast<std::size_t>(*counter), '.'));
        ++*counter;
    });
}

// Readiness

std::shared_ptr<InitialDataManager> InitialDataManager::shared() {
    // Only the slot is permanent. A reset empties it, and the next call builds a new manager that
    // asks for the documents again.
    static std::shared_ptr<InitialDataManager>* slot = [] {
        auto* s = new std::shared_ptr<InitialDataManager>;
        platform::registerResetHook("QuorvoApp.InitialDataManager", [s] { s->reset(); });
        return s;
    }();
    if (!*slot) *slot = std::make_shared<InitialDataManager>();
    return *slot;
}

InitialDataManager::InitialDataManager() {
    // With a session there is no consent to prepare, so readiness is reported at once and nothing
    // is fetched.
    if (splashHasSession()) {
        hasInitialData.onNext(true);
        return;
    }
    // Both documents asked for (whatever the answers): the consent screen
    // may go on, showing what the service kept.
    auto documents = sdk::QuorvoSDK::shared()->documents;
    // The callbacks capture this copy rather than the manager, so they do not depend on how long
    // it lives.
    auto ready = hasInitialData;
    auto afterTerms = [ready] { ready.onNext(true); };
    // The service keeps the callbacks of its requests: it is held weakly.
    std::weak_ptr<sdk::DocumentsService> weakDocuments = documents;
    auto askTerms = [weakDocuments, afterTerms] {
        auto documents = weakDocuments.lock();
        if (!documents) return;
        documents->fetchTermsOfService([afterTerms](auto) { afterTerms(); }, afterTerms,
                                       [afterTerms](const platform::Error&, bool) { afterTerms(); });
    };
    // The requests run one after the other: any outcome of the privacy policy asks for the terms,
    // and any outcome of the terms reports readiness. A failed request therefore delays onboarding
    // but does not block it.
    documents->fetchPrivacyPolicy([askTerms](auto) { askTerms(); }, askTerms,
                                  [askTerms](const platform::Error&, bool) { askTerms(); });
}

// Coordinator

bool hasUserAcceptedLegalBeforeZNT() {
    // The answer is false only when a stored value is a boolean false. The override key, a missing
    // value and a value of another type all give true.
    if (platform::UserDefaults::standard()->boolValue(SplashCoordinator::forceLegalAcceptedKey)) return true;
    const auto stored = sdk::QuorvoSDK::userDefaultsObject("hasInstalledAppBeforeFirstZNTLegalUpdate");
    if (!stored) return true;
    const bool* value = stored->get_if<bool>();
    return value ? *value : true;
}

std::shared_ptr<SplashCoordinator> SplashCoordinator::make() {
    auto coordinator = std::make_shared<SplashCoordinator>();
    // Launching is kept out of the constructor because weak_from_this and shared_from_this work
    // only once a shared_ptr owns the object.
    coordinator->launch();
    return coordinator;
}

std::shared_ptr<platform::ui::ViewController> SplashCoordinator::start() {
    // Just an empty placeholder: the visible root is set in launch through showAsRoot.
    return std::make_shared<platform::ui::ViewController>();
}

void SplashCoordinator::launch() {
    std::weak_ptr<SplashCoordinator> weak = weak_from_this();
    // Nothing is emitted until both have a value; after that, each new value on either side calls
    // start again. With a session at launch, only corvaneRefreshed fires, so onboarding waits
    // until a notification below asks for it.
    platform::rx::combineLatest(corvaneRefreshed, needOnboarding)
        .subscribe([weak](const auto&) {
            if (!weak.lock()) return;
            OnboardingManager::shared()->start();
        })
        .disposed(disposeBag);
    OnboardingManager::shared()->onFinishedOnboarding = [weak] {
        if (auto self = weak.lock()) self->showMainScreen();
    };
    auto center = platform::NotificationCenter::defaultCenter();
    for (const char* name : {"AccessNumbersManager.NotificationAccessNumberNotValid",
                             "QuorvoSDK.NotificationSessionCreated", "QuorvoSDK.NotificationSessionDeleted"}) {
        center->addObserver(shared_from_this(), std::string(name), nullptr, [weak](const platform::Notification&) {
            if (auto self = weak.lock()) self->needOnboarding.onNext(true);
        });
    }
    splash = std::make_shared<SplashViewController>();
    quorvo::ui::showAsRoot(splash);
    // Subscribed before setup begins, so the event sent at the end of setup finds its listener.
    platform::rx::combineLatest(managers::CorvaneManager::shared()->onStart, hasTambloFinishedStarting)
        .subscribe([weak](const auto&) {
            if (auto self = weak.lock()) self->decide();
        })
        .disposed(disposeBag);
    // The setup task holds the splash itself, so the legal flow has a screen to present on even if
    // the coordinator goes away.
    auto screen = splash;
    startAppSetup([weak, screen](tamblo::Analytics analytics, zntlegal::ZNTLegal legal) -> platform::Task<void> {
        managers::TambloAnalyticsManager::shared()->analytics = std::move(analytics);
        managers::DeveloperAccountMigrationManager::trackSynchronization(
            managers::DeveloperAccountMigrationManager::launchSource());
        if (weak.lock() && hasUserAcceptedLegalBeforeZNT() && currentAppSettings().isLegalUpdateScreenEnabled()) {
            auto style = legalStyle(weak.lock() ? hasUserAcceptedLegalBeforeZNT() : false);
            if (style) {
                co_await legal.showLegalFlowIfNeeded(screen, std::move(*style));
                // The awaited flow may resume on another executor, while the events sent below
                // lead to screen changes that belong on the main one.
                co_await platform::hopTo(platform::MainExecutor::shared());
            }
        }
        tamblo::TrackingParameters parameters;
        // Read after the legal flow, so the event reports the session state at this point and not
        // at launch.
        parameters.emplace("is_logged_in", tamblo::TrackingValue(splashHasSession()));
        managers::TambloAnalyticsManager::shared()->trackEvent(std::string(launchEvent), parameters);
        // This is what lets decide run, so the splash stays until the legal flow is over.
        if (auto self = weak.lock()) self->hasTambloFinishedStarting.onNext(true);
        setupFinishedFlag() = true;
    });
}

void SplashCoordinator::decide() {
    // A signed-in user gets the main screen at once. The delayed refresh below holds back only
    // onboarding, which needs both signals.
    if (splashHasSession()) {
        showMainScreen();
    } else {
        needOnboarding.onNext(true);
    }
    std::weak_ptr<SplashCoordinator> weak = weak_from_this();
    platform::DispatchQueue::main().asyncAfter(platform::DispatchTime::now() + refreshDelay, [weak] {
        if (auto self = weak.lock()) self->corvaneRefreshed.onNext(true);
    });
}

void SplashCoordinator::showMainScreen() {
    // If the coordinator gives no screen, the current root stays.
    if (auto screen = freemiumCoordinator->start()) quorvo::ui::showAsRoot(screen);
}

}  // namespace quorvo::app
