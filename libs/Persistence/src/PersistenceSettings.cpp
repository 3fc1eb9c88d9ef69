/*
 * Keeps the current settings in one resettable setting, created on first use, which both the read
 * and the replacement go through.
 */
#include "Persistence/PersistenceSettings.hpp"

#include "platform/core/ResettableSetting.hpp"

namespace persistence {
namespace {

platform::ResettableSetting<PersistenceSettings>& setting() {
    static platform::ResettableSetting<PersistenceSettings> value("persistence.settings", &PersistenceSettings::defaults);
    return value;
}

}  // namespace

PersistenceSettings PersistenceSettings::defaults() {
    // Sixteen ASCII characters give exactly the 16 bytes the vector consists of.
    return PersistenceSettings{platform::Data::fromString("ZQPersistenceIV!")};
}

PersistenceSettings PersistenceSettings::current() { return setting().current(); }

void PersistenceSettings::setCurrent(PersistenceSettings settings) { setting().set(std::move(settings)); }

}  // namespace persistence
