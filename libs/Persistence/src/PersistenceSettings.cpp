#include "Persistence/PersistenceSettings.hpp"

#include <mutex>
#include <optional>

#include "platform/core/ResetHooks.hpp"

namespace persistence {
namespace {

std::mutex& settingsMutex() {
    static std::mutex m;
    return m;
}

std::optional<PersistenceSettings>& overrideSlot() {
    static std::optional<PersistenceSettings> value;
    static const bool registered = [] {
        platform::registerResetHook("persistence.settings", [] {
            std::lock_guard lock(settingsMutex());
            value.reset();
        });
        return true;
    }();
    (void)registered;
    return value;
}

}  // namespace

PersistenceSettings PersistenceSettings::defaults() {
    return PersistenceSettings{platform::Data::fromString("ZQPersistenceIV!")};
}

PersistenceSettings PersistenceSettings::current() {
    std::lock_guard lock(settingsMutex());
    auto& o = overrideSlot();
    return o ? *o : defaults();
}

void PersistenceSettings::setCurrent(PersistenceSettings settings) {
    std::lock_guard lock(settingsMutex());
    overrideSlot() = std::move(settings);
}

}  // namespace persistence
