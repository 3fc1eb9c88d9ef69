/*
 * Forwards both directions to Cryptalis with the same padding option, leaving the algorithm to the
 * caller and returning the optional result unchanged.
 */
#include "Persistence/StorageEncryption.hpp"

namespace persistence {

std::optional<platform::Data> StorageEncryption::encrypt(const platform::Data& input, const platform::Data& key,
                                                         const platform::Data& iv,
                                                         cryptalis::Encryption::Algorithm algorithm) {
    // Padding fills the last 16-byte AES block and adds a whole block when the input already ends
    // on one: 5 bytes become 16, and 16 become 32.
    return cryptalis::Encryption::encrypt(input.bytes(), key.bytes(), iv.bytes(), algorithm,
                                          cryptalis::Encryption::Options::PKCS7);
}

std::optional<platform::Data> StorageEncryption::decrypt(const platform::Data& input, const platform::Data& key,
                                                         const platform::Data& iv,
                                                         cryptalis::Encryption::Algorithm algorithm) {
    return cryptalis::Encryption::decrypt(input.bytes(), key.bytes(), iv.bytes(), algorithm,
                                          cryptalis::Encryption::Options::PKCS7);
}

}  // namespace persistence
