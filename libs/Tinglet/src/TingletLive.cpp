/*
 * Builds a working client from optional parameters, putting a default in place of those left out.
 * The user ID, environment and metadata are settled first, then the file paths are resolved under
 * the application support directory. With the paths known, one events manager is made and the
 * client's closures hand tracked events to it. If the directory cannot be resolved, the failure is
 * queued for direct sending and the no-op client is returned.
 */
#include "Tinglet/TingletLive.hpp"

#include <memory>
#include <utility>

#include "Storages/SecretsStorage.hpp"
#include "Tinglet/Categories.hpp"
#include "Tinglet/EventsManager.hpp"
#include "Tinglet/SendDirectEvents.hpp"
#include "ZNTChronel/LiveQueue.hpp"
#include "ZNTChronel/LiveScheduler.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/concurrency/OperationQueue.hpp"
#include "platform/foundation/FileManager.hpp"

namespace tinglet {

// The ID is looked up twice under one key name: first as a record with an id field, then as a bare
// UUID. A bare value is kept and written back as a record, so the next call can return at the
// first lookup. A random ID is made when neither form is found.
platform::UUID loadOrCreateUserID(storages::SecretsStorage& secretsStorage) {
    const storages::SecretsStorageKey<Tinglet::UserID> recordKey(userIDKeychainKey);
    if (auto record = secretsStorage.decoded(recordKey)) return record->id;
    const storages::SecretsStorageKey<platform::UUID> bareKey(userIDKeychainKey);
    platform::UUID id = secretsStorage.decoded(bareKey).value_or(platform::UUID::random());
    secretsStorage.setEncoded(Tinglet::UserID{id}, recordKey);  // a failing write is ignored
    return id;
}

Tinglet live(LiveParameters p) {
    const platform::UUID userID = p.secretsStorage ? loadOrCreateUserID(*p.secretsStorage) : platform::UUID::random();
    const std::string eventsAppID = p.eventsAppID.value_or(p.zntID);

    auto bundle = p.bundle ? p.bundle : platform::Bundle::main();
    auto fileManager = p.fileManager ? p.fileManager : platform::FileManager::defaultManager();
    auto queue = p.queue;
    if (!queue) {
        auto operationQueue = std::make_shared<platform::OperationQueue>();
        // One operation at a time: the manager relies on its process ID being written before the
        // set-up runs, and on earlier adds being stored before a crash.
        operationQueue->setMaxConcurrentOperationCount(1);
        operationQueue->name = "Tinglet";
        queue = std::make_shared<zntchronel::LiveQueue>(operationQueue);
    }
    auto scheduler = p.scheduler ? p.scheduler
                                 : std::static_pointer_cast<zntchronel::Scheduler>(
                                       std::make_shared<zntchronel::LiveScheduler>(platform::DispatchQueue::global()));
    const auto timeProvider = p.timeProvider.value_or(zntchronel::TimeProvider::live());

    Environment environment;
    // A given environment wins; otherwise an app store build uses production and any other kind
    // uses staging.
    if (p.environment) {
        environment = *p.environment;
    } else {
        xbundle::XBundle xbundle(bundle);
        environment = xbundle.environment() == xbundle::XBundle::Environment::appStore ? Environment::production()
                                                                                      : Environment::staging();
    }

    auto mockBundle = MockableBundle::over(bundle);
    const std::string appVersion = mockBundle.shortVersion().value_or("");
    auto apiManager = TingletAPIManager::live(environment, userID, eventsAppID, p.zntID, appVersion,
                                              p.executor.value_or(RequestExecutor::live()), timeProvider);

    // New on each call, while the user ID persists. It goes into the metadata and to the manager,
    // where it marks the process that may upload.
    const platform::UUID processID = platform::UUID::random();
    const InfoProviders meta = metaInfoProviders(p.locale.value_or(MockableLocale::live()), mockBundle,
                                                 p.device.value_or(MockableDevice::live()), processID);
    IDGenerator idGenerator = [] { return platform::UUID::random(); };

    std::string directory;
    try {
        for (int file = 0; file < 3; ++file) {
            directory = fileManager->url(platform::SearchPathDirectory::applicationSupportDirectory, true).path();
        }
    } catch (...) {
        const auto error = std::current_exception();
        auto event = storagePathsFailureEvent(error, timeProvider._time(), idGenerator, meta);
        // Without the directory there is no events file to write to, so the report is sent by
        // itself through the same queue.
        queue->add(std::make_shared<SendDirectEvents>(std::vector<DebugEventWithMetadata>{std::move(event)},
                                                      apiManager, 0, FileStorage<SetupResponse>::nothing(),
                                                      p.userInfo, meta, idGenerator, queue, scheduler, timeProvider));
        return Tinglet::noop();
    }
    auto pathOf = [&](const char* name) { return (std::filesystem::path(directory) / name).string(); };
    // The manager and the secret menu get the same storage, so the menu looks at the answer the
    // manager keeps.
    auto setupResponseStorage = FileStorage<SetupResponse>::live(pathOf(setupResponseFileName));

    // Values are matched to fields by position: 100 is the batch size and 10000 the most events
    // kept in the file.
    auto manager = EventsManager::make(EventsManager::Inputs{
        EventsManager::EventsStorage::live(pathOf(eventsFileName)),
        FileStorage<EventsManager::ProcessID>::live(pathOf(processIDFileName)),
        setupResponseStorage,
        apiManager,
        queue,
        scheduler,
        timeProvider,
        p.userInfo,
        idGenerator,
        meta,
        processID,
        100,
        10000,
        Backoff::exponential(),
        platform::DispatchTimeInterval::seconds(5),
        p.shouldSendEventsWhenSetupResponseNotPresent,
        nullptr,
    });

    // The closures are copied with every copy of the Tinglet (thousands in a
    // launch): they share one manager and one clock rather than copy theirs.
    const auto shared = std::make_shared<const std::pair<EventsManager, zntchronel::TimeProvider>>(
        std::move(manager), timeProvider);
    // The ID and time are taken when the event is tracked, so waiting in the queue does not shift
    // its timestamp.
    Track track = [shared](const DebugEvent& event, const CallSite& site) {
        const auto& [events, clock] = *shared;
        events.addEvent(DebugEventWithMetadata(event, platform::UUID::random(), clock._time(), site));
    };
    // The operation helpers receive the same track closure, so their events pass through the same
    // manager.
    return Tinglet(track,
                   [shared](const std::string& message, const CallSite& site) {
                       shared->first.waitForEventsPersistenceAndCrash(message, site);
                   },
                   p.assertionFailureClosure ? p.assertionFailureClosure
                                             : Tinglet::AssertionFailureClosure([](const std::string&, const CallSite&) {}),
                   FailableOperations::live(track, TimingCache::live(timeProvider)),
                   ManualFailableOperations::live(track, {}, [] { return platform::UUID::random().uuidString(); },
                                                  timeProvider),
                   SecretMenuHelpers::live(userID, p.application, setupResponseStorage, p.userInfo));
}

}  // namespace tinglet
