/*
 * Holds the current storage settings for the whole process and lets callers replace them. Reads
 * and writes go through one resettable setting.
 */
#include "Vantor/VantorStorageSettings.hpp"

#include "platform/core/ResettableSetting.hpp"

namespace vantor {
namespace {

constexpr std::size_t initializationVectorLength = 16;

// The local static is built on the first call, so other static initialisers can use it whatever
// the order of translation units.
platform::ResettableSetting<VantorStorageSettings>& setting() {
    static platform::ResettableSetting<VantorStorageSettings> value("vantor.storage.settings",
                                                                    &VantorStorageSettings::defaults);
    return value;
}

}  // namespace

VantorStorageSettings VantorStorageSettings::defaults() {
    return VantorStorageSettings{platform::Data(std::vector<std::uint8_t>(initializationVectorLength, 0))};
}

VantorStorageSettings VantorStorageSettings::current() { return setting().current(); }

void VantorStorageSettings::setCurrent(VantorStorageSettings settings) { setting().set(std::move(settings)); }

}  // namespace vantor
