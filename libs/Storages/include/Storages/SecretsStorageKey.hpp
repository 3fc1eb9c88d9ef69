#pragma once
// The key of a secret: the keychain item's account name, used verbatim.
// `SecretsStorageKeys` is the namespace in which the libraries declare keys.
#include <string>

#include "platform/foundation/Data.hpp"

namespace storages {

template <class Value>
class SecretsStorageKey {
public:
    using value_type = Value;

    explicit SecretsStorageKey(std::string name) : secretsStorageKey(std::move(name)) {}

    /// The same name for a text value.
    SecretsStorageKey<std::string> stringKey() const { return SecretsStorageKey<std::string>(secretsStorageKey); }
    /// The same name for a byte value.
    SecretsStorageKey<platform::Data> dataKey() const { return SecretsStorageKey<platform::Data>(secretsStorageKey); }

    std::string secretsStorageKey;
};

struct SecretsStorageKeys {};

}  // namespace storages
