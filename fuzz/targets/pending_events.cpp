// The analytics library's pending events as a start finds them in user
// defaults ("nimbl_pending_events", the bytes of one JSON array): damaged,
// cut short, or written by an older build. The storage starts over them,
// takes an event, drops the first one read and saves at the session's end;
// what it saved must read back as the list it holds, so a start never turns
// a readable list into one the next start loses.
#include "FuzzSupport.hpp"
#include "Nimbl/EventStorage.hpp"
#include "ZNTChronel/TestQueue.hpp"
#include "ZNTChronel/TestScheduler.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/testing/World.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::test::World world;
    auto defaults = std::make_shared<storages::KVStorage>(platform::UserDefaults::standard());
    const auto& key = nimbl::EventStorageImpl::storageKey();
    defaults->set(platform::PropertyList(platform::Data(data, size)), key);

    auto queue = std::make_shared<zntchronel::TestQueue>();
    auto listener = nimbl::SessionListener::manual();
    auto storage = std::make_shared<nimbl::EventStorageImpl>();
    storage->start(nimbl::EventStorageDependencies{nimbl::BackgroundChecker::foreground(),
                                                   zntchronel::TestScheduler::make(), queue, defaults,
                                                   listener.witness});
    const auto run = [&] {
        while (!queue->isEmpty()) queue->runNext();
    };
    const auto loaded = storage->pendingEvents();
    storage->add(nimbl::StoredEvent{nimbl::EventType::custom("fuzz"), "F0000000-0000-0000-0000-000000000001", 1,
                                    std::nullopt, "znt", {}, {}});
    if (!loaded.empty()) storage->removeEvents({loaded.front().id});
    run();
    listener.triggerSessionEnd();
    run();

    const auto held = storage->pendingEvents();
    const auto saved = defaults->get(key, platform::JSONDecoder{});
    if (!saved || *saved != held) __builtin_trap();  // the next start would read another list
    return 0;
}
