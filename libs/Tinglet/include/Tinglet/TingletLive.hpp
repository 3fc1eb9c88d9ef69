#pragma once
// The live monitoring client: the persistent monitoring user id in the
// keychain ("tinglet:user_id:v1"), the three queue files in the
// application-support directory, one serial operation queue with its event
// manager, a timing cache and the developer-menu helpers. When the files
// cannot be placed it sends one failure event directly and answers the
// no-op client.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Tinglet/MetaInfo.hpp"
#include "Tinglet/RequestExecutor.hpp"
#include "Tinglet/Tinglet.hpp"
#include "XBundle/XBundle.hpp"
#include "ZNTChronel/Queue.hpp"
#include "ZNTChronel/Scheduler.hpp"

namespace storages {
class SecretsStorage;
}

namespace platform {
class FileManager;
}

namespace tinglet {

/// The keychain key of the monitoring user id.
inline constexpr const char* userIDKeychainKey = "tinglet:user_id:v1";
/// The three queue files.
inline constexpr const char* eventsFileName = "tinglet_events_storage.json";
inline constexpr const char* processIDFileName = "tinglet_process_id.json";
inline constexpr const char* setupResponseFileName = "tinglet_setup_response_storage.json";

struct LiveParameters {
    std::optional<std::string> eventsAppID;
    std::string zntID;
    std::optional<Environment> environment;
    std::shared_ptr<storages::SecretsStorage> secretsStorage;
    UserInfo userInfo;
    Tinglet::AssertionFailureClosure assertionFailureClosure;
    std::function<bool()> shouldSendEventsWhenSetupResponseNotPresent = [] { return false; };
    Application application;

    // What the live build takes from the platform; replaceable for tests.
    std::shared_ptr<platform::Bundle> bundle;             // main bundle when empty
    std::shared_ptr<platform::FileManager> fileManager;   // default manager when empty
    std::optional<MockableLocale> locale;                 // auto-updating current locale
    std::optional<MockableDevice> device;                 // current device
    std::optional<RequestExecutor> executor;              // over the shared URL session
    std::shared_ptr<zntchronel::Queue> queue;             // a serial operation queue
    std::shared_ptr<zntchronel::Scheduler> scheduler;     // the global dispatch queue
    std::optional<zntchronel::TimeProvider> timeProvider;  // the system date
};

Tinglet live(LiveParameters parameters);

/// The user id from the keychain: the record, else a bare UUID (rewritten
/// as the record), else a new one (stored).
platform::UUID loadOrCreateUserID(storages::SecretsStorage& secretsStorage);

}  // namespace tinglet
