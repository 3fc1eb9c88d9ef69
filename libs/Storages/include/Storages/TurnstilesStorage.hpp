#pragma once
// Once-only flags in user defaults: a passed turnstile is the text "YES"
// under "ZQTurnstilesStorage" followed by the raw key; anything else, or no
// entry, is not passed. No operation synchronises the store, and `pass` is a
// read followed by a write without a lock.
#include <memory>

#include "Storages/TurnstilesStorageKey.hpp"
#include "platform/foundation/UserDefaults.hpp"

namespace storages {

class TurnstilesStorage {
public:
    explicit TurnstilesStorage(std::shared_ptr<platform::UserDefaults> userDefaults)
        : userDefaults(std::move(userDefaults)) {}

    bool hasPassed(const TurnstilesStorageKey& key) const;
    void markPassed(const TurnstilesStorageKey& key) const;
    /// Whether the turnstile had been passed before; marks it passed.
    bool pass(const TurnstilesStorageKey& key) const;
    void reset(const TurnstilesStorageKey& key) const;

    std::shared_ptr<platform::UserDefaults> userDefaults;
};

}  // namespace storages
