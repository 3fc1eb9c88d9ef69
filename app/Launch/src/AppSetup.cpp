/*
 * Starts the app's set-up client, supplies its parameters, and keeps the settings that the
 * finished set-up leaves. startAppSetup() creates the client if there is none yet and passes it
 * the parameters plus finishAppSetup(), which stores the resulting settings and then awaits the
 * caller's completion. The client and those settings sit behind one mutex in setupState(), and a
 * reset hook puts both back to their initial state. pointServicesAt() has to run before the client
 * is created, because the builders read the services host only at that moment.
 */
#include "QuorvoLaunch/AppSetup.hpp"

#include <mutex>
#include <stdexcept>

#include "QuorvoApp/QAHelperFlags.hpp"
#include "QuorvoManagers/CorvaneManager.hpp"
#include "QuorvoManagers/DeveloperAccountMigrationManager.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "QuorvoSDK/SessionService.hpp"
#include "Tamblo/DependenciesContainer.hpp"
#include "Tamblo/TambloLive.hpp"
#include "Cryptalis/SigningSettings.hpp"
#include "platform/concurrency/Hop.hpp"
#include "platform/concurrency/MainExecutor.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/core/ResettableSetting.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/services/Adjust.hpp"
#include "platform/services/FirebaseAnalytics.hpp"

namespace quorvo::app {
namespace {

using Container = tamblo::DependenciesContainer<AppSettings>;

platform::ResettableSetting<AppSetupSettings>& settingsStore() {
    static platform::ResettableSetting<AppSetupSettings> setting("quorvo.app.AppSetupSettings",
                                                                 [] { return AppSetupSettings::defaults(); });
    return setting;
}

// The process's one client, and the settings the finished set-up left.
struct SetupState {
    // Guards client and settings together. It is not recursive, so code that holds it must not
    // call client() or currentAppSettings().
    std::mutex mutex;
    std::optional<tamblo::Tamblo<AppSettings>> client;
    // Starts with defaults, so currentAppSettings() has an answer before set-up finishes.
    AppSettings settings = AppSettings::defaultSettings();
};

// The state is allocated once and never freed, so the reference and the pointer captured by the
// reset hook stay valid. The static initialiser runs once, which also registers the hook once.
SetupState& setupState() {
    static SetupState* state = [] {
        auto* s = new SetupState;
        platform::registerResetHook("QuorvoApp.AppSetup", [s] {
            std::lock_guard lock(s->mutex);
            s->client.reset();
            s->settings = AppSettings::defaultSettings();
        });
        return s;
    }();
    return *state;
}

// The live builders, with the analytics and monitoring clients sent to the
// configured services host when there is one.
Container::Builders builders(const AppSetupSettings& settings) {
    Container::Builders real;
    if (!settings.servicesBaseURL) return real;
    Container::Builders routed = real;
    const auto base = platform::URL::make(*settings.servicesBaseURL);
    if (!base) return real;
    // The wrapper holds its own copy of the live builders because it runs after this function has
    // returned. It changes only the environment and leaves the building to the live one.
    routed.tinglet = [real, base](tinglet::LiveParameters parameters) {
        parameters.environment = tinglet::Environment::custom(*base);
        return real.tinglet(std::move(parameters));
    };
    // The path is appended to the host text as it stands, so the configured host should not end in
    // a slash.
    const auto events = platform::URL::make(*settings.servicesBaseURL + "/v4/events");
    routed.nimbl = [real, events](std::shared_ptr<nimbl::NimblDependencies> dependencies) {
        if (events) dependencies->baseURL = *events;
        return real.nimbl(std::move(dependencies));
    };
    return routed;
}

// The client is built while the lock is held, so two simultaneous first callers cannot create two.
// Callers get a copy of the object, and settings changed later do not alter the builders it was
// created with.
tamblo::Tamblo<AppSettings> client() {
    auto& state = setupState();
    std::lock_guard lock(state.mutex);
    if (!state.client) {
        state.client = tamblo::flow::liveClient<AppSettings>(std::make_shared<Container>(builders(AppSetupSettings::current())));
    }
    return *state.client;
}

// Collects what it needs from the client, stores the settings, and only then runs the completion,
// so a completion that calls currentAppSettings() sees the new values.
platform::Task<void> finishAppSetup(AppSetupCompletion completion) {
    co_await platform::hopTo(platform::MainExecutor::shared());
    auto tamblo = client();
    auto analytics = co_await tamblo.analytics();
    auto state = co_await tamblo.currentState();
    auto legal = co_await tamblo.legal();
    auto menu = co_await tamblo.secretMenu();
    if (menu.registerItems) menu.registerItems(secretmenu::AccessLevel::wrenlet, [] { return qaHelperFlagItems(); });
    {
        auto& shared = setupState();
        // The inner scope releases the lock before the co_await below. Holding it there would
        // deadlock a completion that reads the settings, and the coroutine might resume on a
        // different thread from the one that locked it.
        std::lock_guard lock(shared.mutex);
        shared.settings = state.settings;
    }
    if (completion) co_await completion(std::move(analytics), std::move(legal));
}

}  // namespace

AppSetupSettings AppSetupSettings::defaults() {
    // The signing key is a build secret: empty unless the deployment sets it,
    // as the sandbox expects by default.
    return AppSetupSettings{"https://backend.quorvo.app", "144729436", "", {}, std::nullopt};
}
AppSetupSettings AppSetupSettings::current() { return settingsStore().current(); }
void AppSetupSettings::setCurrent(AppSetupSettings settings) { settingsStore().set(std::move(settings)); }

// A current session or the stored session flag settles the answer as true. Otherwise only a known
// first open since install gives false: an unset value becomes false through value_or and is
// negated to true.
platform::Task<bool> isExistingUser() {
    auto sdk = sdk::QuorvoSDK::shared();
    if (sdk->sessionService().current) co_return true;
    if (platform::UserDefaults::standard()->boolValue(sdk::SessionService::keyHasEverCreatedSession)) co_return true;
    co_return !sdk->isFirstAppOpenSinceInstall.value_or(false);
}

// Builds the parameters from a single snapshot of the settings, and throws std::logic_error when
// the backend does not parse or its scheme is not https.
tamblo::DependenciesParameters<AppSettings> appSetupParameters() {
    using Parameters = tamblo::DependenciesParameters<AppSettings>;
    const auto settings = AppSetupSettings::current();
    Parameters p;
    p.addAdjustSessionCallbackParameters = [](const std::string& libraryID, const std::string& uniqueID) {
        platform::services::Adjust::addSessionCallbackParameter("nimbl_unique_id", uniqueID);
        platform::services::Adjust::addSessionCallbackParameter("znt_id", libraryID);
    };
    // Looked up at each call, since the running instance or its activity state may not exist yet;
    // an empty uuid also counts as no identifier.
    p.adjustIdentifier = []() -> std::optional<std::string> {
        const auto instance = platform::services::Adjust::runningInstance();
        if (!instance || !instance->activityState || instance->activityState->uuid.empty()) return std::nullopt;
        return instance->activityState->uuid;
    };
    p.appID = settings.appID;
    p.zntID = std::string(zntID);
    p.installedBeforeNimblStrategy = tamblo::InstalledBeforeNimblProvider::Strategy::custom(isExistingUser);
    p.firebaseIntegration = Parameters::FirebaseIntegration{[] { return platform::services::FirebaseAnalytics::appInstanceID(); }};
    const auto backend = platform::URL::make(settings.productionBackend);
    if (!backend || backend->scheme() != "https") {
        // A build error: the application cannot run without its backend.
        throw std::logic_error("the makers' backend URL is not a valid https URL: " + settings.productionBackend);
    }
    p.vantorIntegration = Parameters::VantorIntegration::enabled(*backend, cryptalis::SigningSettings::current().quilletKey,
                                                                 tamblo::SetupStrategy::skipAfter(setupSkipAfterSeconds));
    p.persistenceKey = managers::MirrorEncryptionKeySettings::current().key;
    p.nimblQuilletKey = settings.nimblQuilletKey;
    p.firstZNTBuildNumber = firstZNTBuildNumber;
    p.secretMenuWrenletsIDFAs = settings.staffIDFAs;
    p.isTrackingEnabled = true;
    p.wrenletSimulatorsSecret = std::nullopt;
    return p;
}

// Both settings are copied, changed and written back, so their other fields survive. A client that
// already exists keeps its earlier host.
void pointServicesAt(const std::string& backend) {
    auto corvane = managers::CorvaneSettings::current();
    corvane.fileHost = backend + "/corvane";
    corvane.serviceBaseURL = backend + "/corvane";
    managers::CorvaneSettings::setCurrent(corvane);
    auto setup = AppSetupSettings::current();
    setup.productionBackend = backend;
    setup.servicesBaseURL = backend;
    AppSetupSettings::setCurrent(setup);
}

// The parameters are built before start() is entered, so an invalid backend throws here and set-up
// does not begin.
void startAppSetup(AppSetupCompletion completion) {
    auto tamblo = client();
    tamblo.start(appSetupParameters(), [completion = std::move(completion)]() -> platform::Task<void> {
        // finishAppSetup() takes the completion by value, so its coroutine frame keeps a copy of
        // its own while it is suspended.
        co_await finishAppSetup(completion);
    });
}

AppSettings currentAppSettings() {
    auto& state = setupState();
    std::lock_guard lock(state.mutex);
    return state.settings;
}

}  // namespace quorvo::app
