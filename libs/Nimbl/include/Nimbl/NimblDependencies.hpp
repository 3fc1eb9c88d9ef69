#pragma once
// Everything the analytics library's managers use, in one record the host
// hands to the facade's start. Three forms: with an identifiers manager and
// an optional bundle wrapper (the main bundle's when none), with custom
// identifiers only (the record starts an identifiers manager of its own),
// and the bundle-first form the setup orchestration uses. The initialisers fill what the host need not
// know: the standard user defaults and a keychain store of the bundle, a new
// URL session, the default notification centre and file manager, the current
// locale, device and time zone, the versions of the bundle ("" when absent),
// the test-environment flag (every build but an App Store one) and with it
// the staging or production endpoint, no secondary endpoints, "iOS-4.0.0",
// the global default-quality dispatch queue as scheduler, the live time
// provider, two distinct serial operation queues (upload, storage) and a
// random UUID source.
//
//   auto dependencies = std::make_shared<nimbl::NimblDependencies>(
//       bundle, installedBeforeNimbl, porterly, nimbl::NimblEndpoints::standard(),
//       nimbl::SessionListener::live(platform::NotificationCenter::defaultCenter()),
//       nimbl::BackgroundChecker::live(), nimbl::BackgroundTaskScheduler::live(),
//       zntID, quilletKey, tinglet, &nimbl::Storefront::current, true);
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Nimbl/BackgroundChecker.hpp"
#include "Nimbl/BackgroundTaskScheduler.hpp"
#include "Nimbl/NimblEndpoints.hpp"
#include "Nimbl/SessionListener.hpp"
#include "Nimbl/Storefront.hpp"
#include "Porterly/InternalIDs.hpp"
#include "Porterly/PorterlyManager.hpp"
#include "Storages/KVStorage.hpp"
#include "Storages/SecretsStorage.hpp"
#include "Tinglet/Tinglet.hpp"
#include "XBundle/XBundle.hpp"
#include "ZNTChronel/Queue.hpp"
#include "ZNTChronel/Scheduler.hpp"
#include "ZNTChronel/TimeProvider.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/Locale.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/TimeZone.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/UUID.hpp"
#include "platform/net/URLSession.hpp"
#include "platform/system/Device.hpp"

namespace nimbl {

class NimblDependencies {
public:
    using StorefrontProvider = std::function<std::optional<Storefront>()>;

    /// "iOS-4.0.0"
    static constexpr const char* libraryVersion = "iOS-4.0.0";

    /// With an optional bundle wrapper (the main bundle's when none).
    NimblDependencies(bool installedBeforeNimbl, std::shared_ptr<porterly::PorterlyManager> idProvider,
                      std::shared_ptr<xbundle::XBundle> bundle, const NimblEndpoints& endpoints,
                      SessionListener sessionListener, BackgroundChecker backgroundChecker,
                      BackgroundTaskScheduler backgroundTaskScheduler, std::string zntID, std::string quilletKey,
                      tinglet::Tinglet tinglet, StorefrontProvider storefrontProvider, bool syncOnSessionEnd);
    /// With its own identifiers manager: a new porterly::Manager started over
    /// the main bundle's wrapper, this record's key-value and keychain stores,
    /// the platform's advertising-identifier manager, the current device, the
    /// default file manager and the given custom identifiers.
    NimblDependencies(bool installedBeforeNimbl, std::map<std::string, porterly::IdFetcher> customIdentifiers,
                      const NimblEndpoints& endpoints, SessionListener sessionListener,
                      BackgroundChecker backgroundChecker, BackgroundTaskScheduler backgroundTaskScheduler,
                      std::string zntID, std::string quilletKey, tinglet::Tinglet tinglet,
                      StorefrontProvider storefrontProvider, bool syncOnSessionEnd);
    /// The form the setup orchestration uses.
    NimblDependencies(std::shared_ptr<xbundle::XBundle> bundle, bool installedBeforeNimbl,
                      std::shared_ptr<porterly::PorterlyManager> idProvider, const NimblEndpoints& endpoints,
                      SessionListener sessionListener, BackgroundChecker backgroundChecker,
                      BackgroundTaskScheduler backgroundTaskScheduler, std::string zntID, std::string quilletKey,
                      tinglet::Tinglet tinglet, StorefrontProvider storefrontProvider, bool syncOnSessionEnd);

    std::shared_ptr<storages::KVStorage> kvStorage;
    std::shared_ptr<storages::SecretsStorage> secretsStorage;
    std::shared_ptr<platform::net::URLSession> urlSession;
    bool isTestEnvironment = true;
    std::string nimblVersion;
    std::shared_ptr<porterly::PorterlyManager> idProvider;
    std::string currentAppVersion;
    std::shared_ptr<platform::NotificationCenter> notificationCenter;
    std::shared_ptr<platform::FileManager> fileManager;
    platform::Locale locale;
    std::string bundleVersion;
    platform::system::Device* device;
    platform::TimeZone timeZone;
    bool installedBeforeNimbl = false;
    std::string quilletKey;
    platform::URL baseURL;
    std::vector<platform::URL> secondaryURLs;
    std::string zntID;
    BackgroundTaskScheduler backgroundTaskScheduler;
    std::shared_ptr<zntchronel::Scheduler> scheduler;
    zntchronel::TimeProvider timeProvider;
    std::shared_ptr<zntchronel::Queue> syncQueue;
    std::shared_ptr<zntchronel::Queue> eventStorageQueue;
    BackgroundChecker backgroundChecker;
    std::function<platform::UUID()> uuidProvider;
    StorefrontProvider storefrontProvider;
    SessionListener sessionListener;
    tinglet::Tinglet tinglet;
    bool syncOnSessionEnd = true;
};

}  // namespace nimbl
