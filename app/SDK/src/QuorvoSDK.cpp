/*
 * Builds the root object of the SDK and connects its services. make() creates the object and
 * create() then fills it: request manager, base URL, stored session, the other services, and last
 * the check for a first open after installation. The services are given the root, through which
 * PushService, for one, finds the current session. sessionDidCreate and sessionDidDelete pass a
 * session change on to the account callbacks, the configuration and the settings.
 */
#include "QuorvoSDK/QuorvoSDK.hpp"


#include "QuorvoSDK/AccessNumbersService.hpp"
#include "QuorvoSDK/AccountService.hpp"
#include "QuorvoSDK/ConfigService.hpp"
#include "QuorvoSDK/LockdownService.hpp"
#include "QuorvoSDK/CalendarService.hpp"
#include "QuorvoSDK/DocumentsService.hpp"
#include "QuorvoSDK/RecordingsService.hpp"
#include "QuorvoSDK/SettingsService.hpp"
#include "QuorvoSDK/SupportService.hpp"
#include "QuorvoSDK/PushService.hpp"
#include "QuorvoSDK/RequestManager.hpp"
#include "QuorvoSDK/SessionService.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/core/SharedInstance.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/UUID.hpp"
#include "platform/foundation/UserDefaults.hpp"

namespace quorvo::sdk {
namespace {

platform::SharedInstance<QuorvoSDK> sharedRoot("QuorvoSDK.shared");

}  // namespace

std::shared_ptr<QuorvoSDK> QuorvoSDK::shared() {
    return sharedRoot.get([] { return make(); });
}

std::shared_ptr<QuorvoSDK> QuorvoSDK::make() {
    // Two steps, because shared_from_this in create() works only once a shared_ptr owns the
    // object; called from the constructor it would throw bad_weak_ptr.
    auto root = std::make_shared<QuorvoSDK>(Private{});
    root->create();
    return root;
}

void QuorvoSDK::create() {
    auto self = shared_from_this();
    requestManager_ = std::make_shared<RequestManager>(self);
    loadAPIBaseURL();

    session = std::make_shared<SessionService>(self);
    // Loaded before the other services are made, so that currentSession() already answers when
    // config and settings start.
    session->current = session->loadStoredSession();

    accessNumbers = std::make_shared<AccessNumbersService>(self);
    account = std::make_shared<AccountService>(self);
    config = std::make_shared<ConfigService>(self);
    config->start();
    documents = std::make_shared<DocumentsService>(self);
    lockdown = std::make_shared<LockdownService>(self);
    push = std::make_shared<PushService>(self);
    recordings = std::make_shared<RecordingsService>(self);
    settings = std::make_shared<SettingsService>(self);
    settings->start();
    support = std::make_shared<SupportService>(self);
    calendar = std::make_shared<CalendarService>(self);

    // Comes last because it may drop the session just loaded and calls the account's callback, so
    // both services must exist.
    decideFirstOpen();
}

void QuorvoSDK::decideFirstOpen() {
    auto defaults = platform::UserDefaults::standard();
    // The installation ID doubles as the mark of an earlier open: when it is present, nothing
    // below runs.
    if (defaults->string(installationIDKey)) {
        isFirstAppOpenSinceInstall = false;
        return;
    }
    defaults->set(platform::PropertyList(platform::UUID().uuidString()), installationIDKey);
    if (session) {
        // A session left behind by an earlier installation: dropped quietly.
        session->current.reset();
        session->deleteStoredSession();
    }
    // Called on a first open whether or not a stored session was found.
    if (account && account->onSessionDeleted) account->onSessionDeleted();
    isFirstAppOpenSinceInstall = true;
    // Stored with the prefix that userDefaultsObject adds, so the flag is read back there by its
    // short key.
    defaults->set(platform::PropertyList(false), std::string(userDefaultsPrefix) + std::string(legacyLegalUpdateKey));
}

void QuorvoSDK::loadAPIBaseURL() {
    auto mode = platform::UserDefaults::standard()->string(developerModeKey).value_or("production");
    std::string_view key = productionURLKey;
    // A mode other than the two named here, such as a misspelt one, keeps the production key.
    if (mode == "staging") {
        key = stagingURLKey;
    } else if (mode == "chinese") {
        key = chineseURLKey;
    }
    // Stays empty when the bundle is missing or has no text under the key.
    apiBaseURL_ = std::string();
    auto bundle = platform::Bundle::main();
    if (!bundle) return;
    if (const auto* value = bundle->object(key)) {
        if (const auto* text = value->get_if<std::string>()) apiBaseURL_ = *text;
    }
}

std::optional<platform::PropertyList> QuorvoSDK::userDefaultsObject(std::string_view key) {
    return platform::UserDefaults::standard()->object(std::string(userDefaultsPrefix) + std::string(key));
}

std::shared_ptr<RequestManager> QuorvoSDK::requestManager() const {
    if (!requestManager_) platform::fatalError("QuorvoSDK: the request manager is missing");
    return requestManager_;
}

SessionService& QuorvoSDK::sessionService() const {
    if (!session) platform::fatalError("QuorvoSDK: the session service is missing");
    return *session;
}

// Gives null when the session service is not made yet, where sessionService() would stop the
// program.
std::shared_ptr<const SessionObject> QuorvoSDK::currentSession() const { return session ? session->current : nullptr; }

void QuorvoSDK::deleteSession() { sessionService().deleteSession(); }

void QuorvoSDK::sessionDidCreate() {
    if (account && account->onSessionCreated) account->onSessionCreated();
    if (config) config->refreshLoggingFailures();
    if (settings) settings->refreshSettings();
}

void QuorvoSDK::sessionDidDelete() {
    if (account && account->onSessionDeleted) account->onSessionDeleted();
    if (config) config->refreshLoggingFailures();
    // The settings are dropped here, where a new session refreshes them.
    if (settings) settings->settings.reset();
}

}  // namespace quorvo::sdk
