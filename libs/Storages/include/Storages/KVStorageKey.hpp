#pragma once
// A typed key of KVStorage. Its user-defaults key is "ZQKVStorage" followed
// directly by the raw key. `KVStorageKeys` is the namespace in which the
// libraries declare their keys.
#include <string>
#include <string_view>

namespace storages {

inline constexpr std::string_view kvStoragePrefix = "ZQKVStorage";

template <class Value>
class KVStorageKey {
public:
    using value_type = Value;

    explicit KVStorageKey(std::string rawKey) : rawKey(std::move(rawKey)) {}

    std::string storageKey() const { return std::string(kvStoragePrefix) + rawKey; }

    std::string rawKey;
};

struct KVStorageKeys {};

}  // namespace storages
