/*
 * Builds the byte storages behind the factory functions of Storage: user defaults, a whole file,
 * and an encrypting layer over another storage. Each is a set of closures that own copies of their
 * parameters. Only the encrypting layer supplies a flush, because it may wrap a storage with
 * writes still waiting.
 */
#include "Persistence/Storage.hpp"

namespace persistence::detail {

ByteStorage userDefaultsStorage(std::string key, std::shared_ptr<platform::UserDefaults> defaults) {
    return ByteStorage([key, defaults] { return defaults->data(key); },
                       [key, defaults](const platform::Data& bytes) {
                           defaults->setValue(platform::PropertyList(bytes), key);
                       });
}

ByteStorage fileStorage(platform::URL url, platform::DataWritingOptions options) {
    return ByteStorage([url]() -> std::optional<platform::Data> { return platform::dataContentsOf(url); },
                       [url, options](const platform::Data& bytes) { platform::writeData(bytes, url, options); });
}

ByteStorage encryptedStorage(ByteStorage inner, platform::Data key, platform::Data iv, CryptFunction encrypt,
                             CryptFunction decrypt) {
    return ByteStorage(
        [inner, key, iv, decrypt]() -> std::optional<platform::Data> {
            std::optional<platform::Data> stored = inner.get();
            // Absent bytes skip decryption, so the decrypt function is called only with something
            // that was stored.
            if (!stored) return std::nullopt;
            return decrypt(*stored, key, iv, cryptalis::Encryption::Algorithm::AES256);
        },
        [inner, key, iv, encrypt](const platform::Data& value) {
            std::optional<platform::Data> cipher = encrypt(value, key, iv, cryptalis::Encryption::Algorithm::AES256);
            // Throwing before the inner write keeps the previously stored bytes.
            if (!cipher) throw StorageError::Encryption::cannotEncryptData();
            inner.set(*cipher);
        },
        [inner] { inner.flush(); });
}

}  // namespace persistence::detail
