#pragma once
// The encrypt and decrypt functions owners hand to Storage::encrypted: thin
// adapters over Cryptalis' AES with the PKCS7 option (CBC, PKCS#7 padding).
#include <optional>

#include "Persistence/Storage.hpp"

namespace persistence {

struct StorageEncryption {
    static std::optional<platform::Data> encrypt(const platform::Data& input, const platform::Data& key,
                                                 const platform::Data& iv, cryptalis::Encryption::Algorithm algorithm);
    static std::optional<platform::Data> decrypt(const platform::Data& input, const platform::Data& key,
                                                 const platform::Data& iv, cryptalis::Encryption::Algorithm algorithm);

    StorageEncryption() = delete;
};

}  // namespace persistence
