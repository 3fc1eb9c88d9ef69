#include "LazyFact.hpp"

#include <map>

#include "platform/core/ResetHooks.hpp"

namespace arbolt::detail {
namespace {

struct Forgetters {
    std::mutex mutex;
    std::size_t next = 0;
    std::map<std::size_t, std::function<void()>> all;
};

Forgetters& forgetters() {
    static Forgetters f = [] {
        platform::registerResetHook("arbolt.deviceInfo", [] {
            // Facts are forgotten under the registry's lock, so that none is
            // destroyed while it is being forgotten.
            std::lock_guard lock(forgetters().mutex);
            for (auto& [id, forget] : forgetters().all) forget();
        });
        return Forgetters{};
    }();
    return f;
}

}  // namespace

std::size_t onDeviceReset(std::function<void()> forget) {
    auto& f = forgetters();
    std::lock_guard lock(f.mutex);
    std::size_t id = f.next++;
    f.all.emplace(id, std::move(forget));
    return id;
}

void cancelDeviceReset(std::size_t registration) {
    auto& f = forgetters();
    std::lock_guard lock(f.mutex);
    f.all.erase(registration);
}

}  // namespace arbolt::detail
