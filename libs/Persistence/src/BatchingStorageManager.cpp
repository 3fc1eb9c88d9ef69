#include "Persistence/BatchingStorageManager.hpp"

namespace persistence::detail {
namespace {

struct Registry {
    std::mutex mutex;
    std::vector<std::weak_ptr<Flushable>> flushables;
};

Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

void registerFlushable(std::weak_ptr<Flushable> flushable) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    std::erase_if(r.flushables, [](const auto& f) { return f.expired(); });
    r.flushables.push_back(std::move(flushable));
}

void flushAllFlushables() {
    std::vector<std::shared_ptr<Flushable>> live;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        for (const auto& f : r.flushables) {
            if (auto s = f.lock()) live.push_back(std::move(s));
        }
    }
    for (const auto& f : live) f->flush();
}

}  // namespace persistence::detail
