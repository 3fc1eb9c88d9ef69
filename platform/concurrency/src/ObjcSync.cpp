/*
 * Gives each object address a recursive lock, kept in a table under one mutex, created on first
 * entry and erased when its last user leaves.
 */
#include "platform/concurrency/ObjcSync.hpp"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/core/Fatal.hpp"

namespace platform {
namespace {

struct Entry {
    std::thread::id owner;
    int depth = 0;
    // Recursive entries raise only depth: a thread at depth 3 plus one waiter make users 2.
    int users = 0;  // holders and waiters
};

struct Table {
    std::mutex mutex;
    std::condition_variable released;
    std::unordered_map<const void*, Entry> entries;
};

Table& table() {
    static auto* t = new Table;
    return *t;
}

}  // namespace

void objcSyncEnter(const void* object) {
    auto& t = table();
    auto self = std::this_thread::get_id();
    std::unique_lock lock(t.mutex);
    auto& entry = t.entries[object];
    if (entry.depth > 0 && entry.owner == self) {
        ++entry.depth;
        return;
    }
    // Being counted before the wait keeps objcSyncExit from erasing the entry while this thread
    // sleeps.
    ++entry.users;
    t.released.wait(lock, [&] { return t.entries[object].depth == 0; });
    auto& held = t.entries[object];
    held.owner = self;
    held.depth = 1;
}

void objcSyncExit(const void* object) {
    auto& t = table();
    std::unique_lock lock(t.mutex);
    auto it = t.entries.find(object);
    if (it == t.entries.end() || it->second.depth == 0 || it->second.owner != std::this_thread::get_id()) {
        lock.unlock();
        fatalError("objc_sync_exit on an object the calling thread does not hold");
    }
    if (--it->second.depth > 0) return;
    if (--it->second.users == 0) t.entries.erase(it);
    lock.unlock();
    // All objects share one condition variable, so waking a single thread could pick one that
    // waits for another object.
    t.released.notify_all();
}

}  // namespace platform
