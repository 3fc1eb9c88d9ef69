#pragma once
// The actor in which the setup library builds, starts and keeps the in-house
// libraries. One container lives as long as the live client; its start runs
// once per launch:
//
//   auto container = std::make_shared<DependenciesContainer<MySettings>>();
//   co_await container->start(parameters);
//   Analytics analytics = co_await container->getAnalytics();
//
// Start order: the bundle and the stores, the identifiers manager (with the
// "adjust_id" and "firebase_app_id" identifiers), the attribution callback,
// the monitoring client, the state manager, the installed-before decision,
// the analytics manager, user tracking, the developer menu with its "Clear
// keychain" item, and, for an enabled backend integration, the backend
// client (which the state manager then follows) and the legal client. The
// container keeps the analytics facade, the backend client, the menu handle,
// the state manager and the legal client; the rest lives on in the clients
// that received it.
//
// Getters before start: the no-op analytics facade; the no-op menu handle
// (reported as an assertion failure once the facade exists); the process
// stops for the state manager, the backend client and the legal client.
//
// The staff decision (`isWrenlet`) blocks its calling thread while it asks
// the container's actor: never call it from code that runs on the actor.
//
// The libraries are built through `Builders`, the real builders by default;
// tests replace single builders to observe what a library receives.
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Nimbl/BackgroundChecker.hpp"
#include "Nimbl/BackgroundTaskScheduler.hpp"
#include "Nimbl/NimblDependencies.hpp"
#include "Nimbl/NimblDoubles.hpp"
#include "Nimbl/NimblEndpoints.hpp"
#include "Nimbl/NimblManagerImpl.hpp"
#include "Nimbl/SessionListener.hpp"
#include "Nimbl/Storefront.hpp"
#include "Porterly/Manager.hpp"
#include "Porterly/PorterlyDependencies.hpp"
#include "Porterly/PorterlyWitness.hpp"
#include "SecretMenuImplementation/SecretMenuLive.hpp"
#include "Storages/KVStorage.hpp"
#include "Storages/SecretsStorage.hpp"
#include "Tamblo/Analytics.hpp"
#include "Tamblo/InstalledBeforeNimblProvider.hpp"
#include "Tamblo/StateManager.hpp"
#include "Tamblo/StateStorage.hpp"
#include "Tamblo/Tamblo.hpp"
#include "Tamblo/TingletEvents.hpp"
#include "Tinglet/TingletLive.hpp"
#include "UserTracking/ZNTUserTracking.hpp"
#include "UserTrackingImplementation/UserTrackingLive.hpp"
#include "Vantor/AppSettings.hpp"
#include "Vantor/VantorLive.hpp"
#include "XBundle/XBundle.hpp"
#include "ZNTLegalImplementation/LegalClientLive.hpp"
#include "platform/app/Application.hpp"
#include "platform/concurrency/Actor.hpp"
#include "platform/concurrency/MainActor.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/system/Device.hpp"

namespace tamblo {

using MenuActivation = secretmenu::SecretMenu::ActivationStrategy;

/// The "Clear keychain" developer item, built anew at every call (a fresh
/// identifier each time): deletes every keychain item of the application,
/// class by class, then answers `clearKeychainDone()`.
secretmenu::Item clearKeychainItem();
/// "The operation was successful" with one action, "Crash 💥", that stops the
/// process one second after the tap ("Crash the app from SecretMenu to apply
/// the changes").
const secretmenu::Alert& clearKeychainDone();
/// The original application version of the main bundle's store receipt;
/// throws when there is no receipt or it cannot be read.
platform::Task<StoreReceipt> readMainBundleReceipt();
/// The device's advertising identifier as upper-case UUID text.
std::string currentAdvertisingIdentifier();
/// The application as the monitoring library uses it: alerts presented on
/// main over the key window's top-most screen.
tinglet::Application monitoringApplication();

template <TambloSettings S>
class DependenciesContainer : public platform::Actor, public std::enable_shared_from_this<DependenciesContainer<S>> {
public:
    using Parameters = DependenciesParameters<S>;

    /// How each library is built; the real builders unless a test says otherwise.
    struct Builders {
        /// A new identifiers manager, not yet started.
        std::function<std::shared_ptr<porterly::PorterlyManager>()> identifiers = [] {
            return std::make_shared<porterly::Manager>();
        };
        std::function<tinglet::Tinglet(tinglet::LiveParameters)> tinglet = [](tinglet::LiveParameters parameters) {
            return tinglet::live(std::move(parameters));
        };
        /// A started analytics manager.
        std::function<std::shared_ptr<nimbl::NimblManager>(std::shared_ptr<nimbl::NimblDependencies>)> nimbl =
            [](std::shared_ptr<nimbl::NimblDependencies> dependencies) -> std::shared_ptr<nimbl::NimblManager> {
            auto manager = std::make_shared<nimbl::NimblManagerImpl>();
            manager->start(std::move(dependencies));
            return manager;
        };
        std::function<usertracking::ZNTUserTracking(const std::string&, std::shared_ptr<nimbl::NimblManager>,
                                                    const tinglet::Tinglet&)>
            userTracking = [](const std::string& key, std::shared_ptr<nimbl::NimblManager> nimbl,
                              const tinglet::Tinglet& tinglet) { return usertracking::live(key, std::move(nimbl), tinglet); };
        std::function<secretmenu::SecretMenu(std::function<secretmenu::AccessLevel()>, MenuActivation,
                                             std::shared_ptr<platform::app::Application>, std::string,
                                             porterly::PorterlyWitness, std::shared_ptr<xbundle::XBundle>,
                                             const tinglet::Tinglet&)>
            secretMenu = [](auto accessLevel, auto strategy, auto application, std::string appName, auto porterly,
                            auto bundle, const tinglet::Tinglet& tinglet) {
                return secretmenu::live(std::move(accessLevel), strategy, std::move(application), std::move(appName),
                                        std::move(porterly), std::move(bundle), tinglet);
            };
        std::function<vantor::Vantor<S>(const vantor::LiveParameters&)> vantor =
            [](const vantor::LiveParameters& parameters) { return vantor::Vantor<S>::live(parameters); };
        std::function<zntlegal::ZNTLegal(vantor::Vantor<S>, const std::string&, std::shared_ptr<nimbl::NimblManager>,
                                         secretmenu::SecretMenu, tinglet::Tinglet)>
            legal = [](vantor::Vantor<S> client, const std::string& key, std::shared_ptr<nimbl::NimblManager> nimbl,
                       secretmenu::SecretMenu menu, tinglet::Tinglet tinglet) {
                return zntlegal::makeLive(std::move(client), key, std::move(nimbl), std::move(menu), std::move(tinglet));
            };
        ReadReceipt readReceipt = readMainBundleReceipt;
        std::function<std::string()> advertisingIdentifier = currentAdvertisingIdentifier;
    };

    explicit DependenciesContainer(Builders builders = Builders())
        : platform::Actor("tamblo.dependencies"), builders_(std::move(builders)) {}

    platform::Task<void> start(Parameters parameters);

    platform::Task<Analytics> getAnalytics() {
        co_await this->hop();
        co_return analytics_.value_or(Analytics::noop());
    }

    platform::Task<std::shared_ptr<StateManager<S>>> getStateManager() {
        co_await this->hop();
        if (!stateManager_) platform::fatalError("StateManager is still nil. Be sure to call the start method first.");
        co_return stateManager_;
    }

    platform::Task<vantor::Vantor<S>> getVantor() {
        co_await this->hop();
        if (!vantor_) {
            platform::fatalError("Vantor is still nil. Be sure that Vantor is enabled and to call the start method first.");
        }
        co_return *vantor_;
    }

    platform::Task<SecretMenuWrapper> getSecretMenu(tinglet::CallSite site = tinglet::CallSite::current()) {
        co_await this->hop();
        if (secretMenuWrapper_) co_return *secretMenuWrapper_;
        if (analytics_) {
            site.function = "getSecretMenu()";
            analytics_->tinglet.assertionFailure(
                platform::rawValue(TingletEvents::DependenciesContainerFailures::secretMenuInvokedBeforeStart), {},
                site);
        }
        co_return SecretMenuWrapper::noop();
    }

    platform::Task<zntlegal::ZNTLegal> getLegal() {
        co_await this->hop();
        if (!legal_) {
            platform::fatalError("ZNTLegal is still nil. Be sure that Vantor is enabled and to call the start method first.");
        }
        co_return *legal_;
    }

    platform::Task<StoreReceipt> readReceipt() { return builders_.readReceipt(); }

    /// Staff: the cached setup response says so, the advertising identifier
    /// is listed, or the build is not a production one. Callable from any
    /// thread without waiting for the container (the developer menu asks it
    /// on the main thread, also while the start waits for the main thread).
    bool isWrenlet(const Parameters& parameters) {
        bool cached = false;
        {
            std::lock_guard lock(cachedSetupResponseMutex_);
            if (cachedSetupResponse_) {
                const auto response = cachedSetupResponse_();
                cached = response && response->settings().specialSettings().isWrenletDevice();
            }
        }
        const auto& staff = parameters.secretMenuWrenletsIDFAs;
        const bool listed = std::ranges::find(staff, builders_.advertisingIdentifier()) != staff.end();
        return cached || listed || !isProductionEnvironment();
    }

private:
    Builders builders_;
    std::optional<Analytics> analytics_;
    std::optional<vantor::Vantor<S>> vantor_;
    /// The backend client's cached setup response, readable off the actor
    /// (the client reads it under its state lock); empty until it is built.
    std::mutex cachedSetupResponseMutex_;
    typename vantor::Vantor<S>::CachedSetupResponse cachedSetupResponse_;
    std::optional<SecretMenuWrapper> secretMenuWrapper_;
    std::shared_ptr<StateManager<S>> stateManager_;
    std::optional<zntlegal::ZNTLegal> legal_;
};

template <TambloSettings S>
platform::Task<void> DependenciesContainer<S>::start(Parameters parameters) {
    co_await this->hop();
    // Closures handed to the libraries hold the container weakly: the
    // container holds them.
    std::weak_ptr<DependenciesContainer> weak = this->shared_from_this();

    // Bundle, stores, identifiers.
    auto bundle = std::make_shared<xbundle::XBundle>(platform::Bundle::main());
    auto kvStorage = std::make_shared<storages::KVStorage>(platform::UserDefaults::standard());
    auto secretsStorage = std::make_shared<storages::SecretsStorage>(*bundle);
    std::shared_ptr<porterly::PorterlyManager> porterlyManager = builders_.identifiers();
    const std::function<platform::system::Device*()> takeDevice = [] { return &platform::system::Device::current(); };
    co_await platform::MainActor::run(takeDevice);
    std::map<std::string, porterly::IdFetcher> customIdentifiers{{"adjust_id", parameters.adjustIdentifier}};
    if (parameters.firebaseIntegration) {
        customIdentifiers.emplace("firebase_app_id", parameters.firebaseIntegration->appInstanceID);
    } else {
        customIdentifiers.emplace("firebase_app_id", [] { return std::optional<std::string>(); });
    }
    porterlyManager->start(porterly::PorterlyDependencies(
        bundle, kvStorage, secretsStorage, porterly::IDFAProvider::live(),
        porterly::IdentifierForVendorProvider::live(), porterly::FileManagerFacade::live(),
        std::move(customIdentifiers)));
    const std::optional<porterly::Id> keychainID = porterlyManager->id("keychain_id");
    if (!keychainID) platform::fatalError("There must always be a keychainId");
    parameters.addAdjustSessionCallbackParameters(parameters.zntID, keychainID->id);

    // Monitoring.
    tinglet::Tinglet tinglet = tinglet::Tinglet::noop();
    if (parameters.isTrackingEnabled) {
        tinglet::LiveParameters live;
        live.eventsAppID = std::nullopt;
        live.zntID = parameters.zntID;
        live.environment = std::nullopt;
        live.secretsStorage = secretsStorage;
        live.userInfo = tinglet::UserInfo::make(
            [weak, parameters] {
                auto container = weak.lock();
                return container && container->isWrenlet(parameters);
            },
            [] { return std::map<std::string, std::int64_t>{}; });
        live.userInfo.isPremium = [] { return false; };
        live.shouldSendEventsWhenSetupResponseNotPresent = [] { return false; };
        live.application = monitoringApplication();
        tinglet = builders_.tinglet(std::move(live));
    }

    // State and the installed-before decision.
    auto stateManager = std::make_shared<StateManager<S>>(tinglet, StateStorage::tamblo<S>(parameters.persistenceKey));
    InstalledBeforeNimblProvider provider(parameters.installedBeforeNimblStrategy, builders_.readReceipt);
    bool installedBefore = true;
    try {
        installedBefore = co_await provider.get();
    } catch (...) {
        installedBefore = true;
    }

    // Analytics and user tracking.
    std::shared_ptr<nimbl::NimblManager> nimbl = std::make_shared<nimbl::NimblNoop>();
    if (parameters.isTrackingEnabled) {
        auto dependencies = std::make_shared<nimbl::NimblDependencies>(
            bundle, installedBefore, porterlyManager, nimbl::NimblEndpoints::standard(),
            nimbl::SessionListener::live(platform::NotificationCenter::defaultCenter()),
            nimbl::BackgroundChecker::live(), nimbl::BackgroundTaskScheduler::live(), parameters.zntID,
            parameters.nimblQuilletKey, tinglet, &nimbl::Storefront::current, true);
        nimbl = builders_.nimbl(std::move(dependencies));
    }
    static_cast<void>(builders_.userTracking(parameters.persistenceKey, nimbl, tinglet));

    // Developer menu.
    const std::function<std::shared_ptr<platform::app::Application>()> takeApplication = [] {
        return platform::app::Application::shared();
    };
    auto application = co_await platform::MainActor::run(takeApplication);
    auto porterlyWitness = porterly::PorterlyWitness::live(porterlyManager);
    secretmenu::SecretMenu secretMenu = builders_.secretMenu(
        [weak, parameters] {
            auto container = weak.lock();
            return container && container->isWrenlet(parameters) ? secretmenu::AccessLevel::wrenlet
                                                                 : secretmenu::AccessLevel::regular;
        },
        MenuActivation::default_, application, parameters.appID, porterlyWitness,
        bundle, tinglet);
    secretMenu.registerItems(secretmenu::AccessLevel::wrenlet, [] { return secretmenu::Items{clearKeychainItem()}; });
    NimblWrapper nimblWrapper = NimblWrapper::live(nimbl);

    // Backend and legal.
    if (const auto* enabled = parameters.vantorIntegration.enabledValue()) {
        const vantor::LiveParameters live{
            .adjustID = [adjust = parameters.adjustIdentifier] { return adjust().value_or(""); },
            .backendEndpoint = vantor::BackendEndpoint{enabled->productionBackend, std::nullopt, std::nullopt},
            .backendQuilletKey = enabled->quilletKey,
            .zntID = parameters.zntID,
            .porterly = porterlyManager,
            .cleanupParameters = {},
            .maxDownloadSettingsRetryCount = 3,
            .persistenceKey = parameters.persistenceKey,
            .nimbl = nimbl,
            .xBundle = bundle,
            .secretMenu = secretMenu,
            .tinglet = tinglet,
            .wrenletSimulatorsSecret = parameters.wrenletSimulatorsSecret,
            .storageDirectoryName = std::nullopt,
        };
        vantor_ = builders_.vantor(live);
        {
            std::lock_guard lock(cachedSetupResponseMutex_);
            cachedSetupResponse_ = vantor_->cachedSetupResponse;
        }
        co_await stateManager->observe(*vantor_);
        co_await this->hop();
        legal_ = builders_.legal(*vantor_, parameters.persistenceKey, nimbl, secretMenu, tinglet);
    }

    secretMenuWrapper_ = SecretMenuWrapper{
        [secretMenu](secretmenu::AccessLevel level, std::function<secretmenu::Items()> items) {
            secretMenu.registerItems(level, std::move(items));
        },
        [secretMenu] { secretMenu.present(); },
    };
    analytics_ = Analytics::live(std::move(nimblWrapper), tinglet);
    stateManager_ = std::move(stateManager);
}

// The app's settings type: its start is built once, in Flow.cpp.
extern template platform::Task<void> DependenciesContainer<vantor::AppSettings>::start(Parameters parameters);

}  // namespace tamblo
