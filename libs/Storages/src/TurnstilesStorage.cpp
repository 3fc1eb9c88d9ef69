/*
 * Keeps once-only flags as text in user defaults; pass reads the old state before it marks the
 * flag, because reading afterwards would answer true even on the first call.
 */
#include "Storages/TurnstilesStorage.hpp"

namespace storages {

bool TurnstilesStorage::hasPassed(const TurnstilesStorageKey& key) const {
    return userDefaults->string(key.storageKey()) == "YES";
}

void TurnstilesStorage::markPassed(const TurnstilesStorageKey& key) const {
    userDefaults->set("YES", key.storageKey());
}

bool TurnstilesStorage::pass(const TurnstilesStorageKey& key) const {
    bool passed = hasPassed(key);
    markPassed(key);
    return passed;
}

void TurnstilesStorage::reset(const TurnstilesStorageKey& key) const {
    userDefaults->setURL(std::nullopt, key.storageKey());
}

}  // namespace storages
