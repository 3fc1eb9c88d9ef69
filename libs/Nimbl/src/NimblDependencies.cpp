/*
 * Assembles the objects and settings the library runs on, from the app's bundle, the caller's
 * settings and the platform defaults. The first constructor fills the members, and the other two
 * lead to it: one replaces a missing bundle with the main bundle, the other also creates and
 * starts an ID manager from custom identifiers. The storages and queues are held through shared
 * pointers, so other components can use the same instances.
 */
#include "Nimbl/NimblDependencies.hpp"

#include "Porterly/Manager.hpp"
#include "Porterly/PorterlyDependencies.hpp"
#include "ZNTChronel/LiveQueue.hpp"
#include "ZNTChronel/LiveScheduler.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/concurrency/OperationQueue.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/UserDefaults.hpp"

namespace nimbl {
namespace {

// A limit of one concurrent operation makes the queue run its work one piece at a time. Each call
// creates a separate queue, so the work on syncQueue and on eventStorageQueue is serial within
// itself but neither waits for the other.
std::shared_ptr<zntchronel::Queue> serialQueue() {
    auto queue = std::make_shared<platform::OperationQueue>();
    queue->setMaxConcurrentOperationCount(1);
    return std::make_shared<zntchronel::LiveQueue>(std::move(queue));
}

// Guarantees a non-null bundle, which the first constructor needs because it dereferences the
// pointer without a check.
std::shared_ptr<xbundle::XBundle> orMainBundle(std::shared_ptr<xbundle::XBundle> bundle) {
    if (bundle) return bundle;
    return std::make_shared<xbundle::XBundle>(platform::Bundle::main());
}

}  // namespace

// The bundle must not be null here. Every environment other than the App Store counts as a test
// environment and selects the staging endpoint; only the App Store leads to production. baseURL
// reads the member isTestEnvironment, and members are initialised in the order of their
// declaration in the class, not in the order of this list, so isTestEnvironment has to be declared
// before baseURL. A bundle without a short version or bundle version gives empty text, not an
// error.
NimblDependencies::NimblDependencies(std::shared_ptr<xbundle::XBundle> bundle, bool installedBeforeNimbl,
                                     std::shared_ptr<porterly::PorterlyManager> idProvider,
                                     const NimblEndpoints& endpoints, SessionListener sessionListener,
                                     BackgroundChecker backgroundChecker,
                                     BackgroundTaskScheduler backgroundTaskScheduler, std::string zntID,
                                     std::string quilletKey, tinglet::Tinglet tinglet,
                                     StorefrontProvider storefrontProvider, bool syncOnSessionEnd)
    : kvStorage(std::make_shared<storages::KVStorage>(platform::UserDefaults::standard())),
      secretsStorage(std::make_shared<storages::SecretsStorage>(*bundle)),
      urlSession(platform::net::URLSession::make(platform::net::URLSessionConfiguration::defaultConfiguration())),
      isTestEnvironment(bundle->environment() != xbundle::XBundle::Environment::appStore),
      nimblVersion(libraryVersion),
      idProvider(std::move(idProvider)),
      currentAppVersion(bundle->shortVersion().value_or("")),
      notificationCenter(platform::NotificationCenter::defaultCenter()),
      fileManager(platform::FileManager::defaultManager()),
      locale(platform::Locale::current()),
      bundleVersion(bundle->bundleVersion().value_or("")),
      device(&platform::system::Device::current()),
      timeZone(platform::TimeZone::current()),
      installedBeforeNimbl(installedBeforeNimbl),
      quilletKey(std::move(quilletKey)),
      baseURL(isTestEnvironment ? endpoints.staging : endpoints.production),
      zntID(std::move(zntID)),
      backgroundTaskScheduler(std::move(backgroundTaskScheduler)),
      scheduler(std::make_shared<zntchronel::LiveScheduler>(platform::DispatchQueue::global())),
      timeProvider(zntchronel::TimeProvider::live()),
      syncQueue(serialQueue()),
      eventStorageQueue(serialQueue()),
      backgroundChecker(std::move(backgroundChecker)),
      uuidProvider([] { return platform::UUID::random(); }),
      storefrontProvider(std::move(storefrontProvider)),
      sessionListener(std::move(sessionListener)),
      tinglet(std::move(tinglet)),
      syncOnSessionEnd(syncOnSessionEnd) {}

// Takes the same values as the first constructor, but with the bundle after the ID provider, and
// that order is what tells the two overloads apart. A null bundle is allowed here and becomes the
// main bundle before the first constructor sees it.
NimblDependencies::NimblDependencies(bool installedBeforeNimbl, std::shared_ptr<porterly::PorterlyManager> idProvider,
                                     std::shared_ptr<xbundle::XBundle> bundle, const NimblEndpoints& endpoints,
                                     SessionListener sessionListener, BackgroundChecker backgroundChecker,
                                     BackgroundTaskScheduler backgroundTaskScheduler, std::string zntID,
                                     std::string quilletKey, tinglet::Tinglet tinglet,
                                     StorefrontProvider storefrontProvider, bool syncOnSessionEnd)
    : NimblDependencies(orMainBundle(std::move(bundle)), installedBeforeNimbl, std::move(idProvider), endpoints,
                        std::move(sessionListener), std::move(backgroundChecker), std::move(backgroundTaskScheduler),
                        std::move(zntID), std::move(quilletKey), std::move(tinglet), std::move(storefrontProvider),
                        syncOnSessionEnd) {}

// For callers that have no ID manager of their own. It delegates with a null ID provider and a
// null bundle first, because the manager built in the body needs kvStorage and secretsStorage,
// which exist only once the delegated constructor has finished.
NimblDependencies::NimblDependencies(bool installedBeforeNimbl,
                                     std::map<std::string, porterly::IdFetcher> customIdentifiers,
                                     const NimblEndpoints& endpoints, SessionListener sessionListener,
                                     BackgroundChecker backgroundChecker,
                                     BackgroundTaskScheduler backgroundTaskScheduler, std::string zntID,
                                     std::string quilletKey, tinglet::Tinglet tinglet,
                                     StorefrontProvider storefrontProvider, bool syncOnSessionEnd)
    : NimblDependencies(installedBeforeNimbl, nullptr, nullptr, endpoints, std::move(sessionListener),
                        std::move(backgroundChecker), std::move(backgroundTaskScheduler), std::move(zntID),
                        std::move(quilletKey), std::move(tinglet), std::move(storefrontProvider), syncOnSessionEnd) {
    auto manager = std::make_shared<porterly::Manager>();
    // The manager receives the same two storage objects as the rest of the library, not storages
    // of its own. The bundle is the main one, matching what the null bundle led to in the
    // delegated constructor.
    manager->start(porterly::PorterlyDependencies(
        orMainBundle(nullptr), kvStorage, secretsStorage, porterly::IDFAProvider::live(),
        porterly::IdentifierForVendorProvider::live(), porterly::FileManagerFacade::live(),
        std::move(customIdentifiers)));
    // Replaces the null provider from the delegation, and only after start, so that users of
    // idProvider get a manager that is already running.
    idProvider = std::move(manager);
}

}  // namespace nimbl
