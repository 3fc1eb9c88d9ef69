#include "Vantor/VantorStorageSettings.hpp"

#include <mutex>
#include <optional>

#include "platform/core/ResetHooks.hpp"

namespace vantor {
namespace {

constexpr std::size_t initializationVectorLength = 16;

std::mutex& settingsMutex() {
    static std::mutex m;
    return m;
}

std::optional<VantorStorageSettings>& overrideSlot() {
    static std::optional<VantorStorageSettings> value;
    static const bool registered = [] {
        platform::registerResetHook("vantor.storage.settings", [] {
            std::lock_guard lock(settingsMutex());
            value.reset();
        });
        return true;
    }();
    (void)registered;
    return value;
}

}  // namespace

VantorStorageSettings VantorStorageSettings::defaults() {
    return VantorStorageSettings{platform::Data(std::vector<std::uint8_t>(initializationVectorLength, 0))};
}

VantorStorageSettings VantorStorageSettings::current() {
    std::lock_guard lock(settingsMutex());
    auto& o = overrideSlot();
    return o ? *o : defaults();
}

void VantorStorageSettings::setCurrent(VantorStorageSettings settings) {
    std::lock_guard lock(settingsMutex());
    overrideSlot() = std::move(settings);
}

}  // namespace vantor
