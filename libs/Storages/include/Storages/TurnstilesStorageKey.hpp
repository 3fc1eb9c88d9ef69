#pragma once
// The key of a once-only flag: its user-defaults key is
// "ZQTurnstilesStorage" followed directly by the raw key.
// `TurnstilesStorageKeys` is the namespace for such keys.
#include <string>
#include <string_view>

namespace storages {

inline constexpr std::string_view turnstilesStoragePrefix = "ZQTurnstilesStorage";

class TurnstilesStorageKey {
public:
    explicit TurnstilesStorageKey(std::string rawKey) : rawKey(std::move(rawKey)) {}
    std::string storageKey() const { return std::string(turnstilesStoragePrefix) + rawKey; }

    std::string rawKey;
};

struct TurnstilesStorageKeys {};

}  // namespace storages
