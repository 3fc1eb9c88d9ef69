/*
 * Keeps the keychain contents in one file sealed with AES-256-GCM, under a key taken from a
 * process-wide setting or from a key file. Loading unseals the file and decodes its text; saving
 * encodes, seals and writes it back. The key is looked up on first need and then cached in the
 * object. A file whose bytes prove unusable is renamed rather than deleted. Only the setting has a
 * lock here, so the owner must serialise calls on a store.
 */
#include "platform/security/EncryptedKeychainStore.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/core.h>

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>

#include "KeychainCoding.hpp"
#include "platform/core/Console.hpp"
#include "platform/foundation/AtomicFile.hpp"

namespace platform::security {
namespace {

constexpr std::array<std::uint8_t, 5> kHeader{'Q', 'V', 'K', 'C', 1};
constexpr std::size_t kNonceLength = 12;
constexpr std::size_t kTagLength = 16;

std::mutex& settingMutex() {
    static std::mutex m;
    return m;
}
std::optional<SecData>& keySetting() {
    static std::optional<SecData> key;
    return key;
}

void report(const std::string& text) {
    console::log(console::Level::error, text, "Security", "Keychain");
}

std::optional<SecData> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return SecData(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in),
                                             std::istreambuf_iterator<char>()));
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Lays out header, nonce, ciphertext and tag in that order, 33 bytes more than the text: 100 bytes
// become 133. AES-256 reads 32 key bytes and no length is checked here, so the key must already be
// complete.
std::optional<SecData> seal(const SecData& key, const std::string& plain) {
    std::vector<std::uint8_t> out(kHeader.begin(), kHeader.end());
    std::array<std::uint8_t, kNonceLength> nonce{};
    // GCM loses its protection if a nonce repeats under one key, so each save draws a new one.
    if (RAND_bytes(nonce.data(), static_cast<int>(nonce.size())) != 1) return std::nullopt;
    out.insert(out.end(), nonce.begin(), nonce.end());

    CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce.data()) != 1) {
        return std::nullopt;
    }
    int len = 0;
    // A null output pointer feeds the header in as authenticated but unencrypted data; this must
    // come before the text.
    if (EVP_EncryptUpdate(ctx.get(), nullptr, &len, kHeader.data(), static_cast<int>(kHeader.size())) != 1) {
        return std::nullopt;
    }
    std::size_t offset = out.size();
    out.resize(offset + plain.size() + kTagLength);
    if (EVP_EncryptUpdate(ctx.get(), out.data() + offset, &len,
                          reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size())) != 1) {
        return std::nullopt;
    }
    offset += static_cast<std::size_t>(len);
    if (EVP_EncryptFinal_ex(ctx.get(), out.data() + offset, &len) != 1) return std::nullopt;
    offset += static_cast<std::size_t>(len);
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagLength),
                            out.data() + offset) != 1) {
        return std::nullopt;
    }
    out.resize(offset + kTagLength);
    return SecData(std::move(out));
}

// Reverses seal() and yields text only if the tag check in the final step passes; a wrong key,
// altered bytes or a foreign header all give nothing.
std::optional<std::string> unseal(const SecData& key, const SecData& sealed) {
    // At least 5 + 12 + 16 = 33 bytes are needed, which also keeps bodyLength below from wrapping
    // round. Exactly 33 bytes is a sealed empty text.
    if (sealed.size() < kHeader.size() + kNonceLength + kTagLength ||
        !std::equal(kHeader.begin(), kHeader.end(), sealed.begin())) {
        return std::nullopt;
    }
    const std::uint8_t* nonce = sealed.data() + kHeader.size();
    const std::uint8_t* body = nonce + kNonceLength;
    std::size_t bodyLength = sealed.size() - kHeader.size() - kNonceLength - kTagLength;
    std::array<std::uint8_t, kTagLength> tag{};
    std::memcpy(tag.data(), body + bodyLength, kTagLength);

    CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) != 1) {
        return std::nullopt;
    }
    int len = 0;
    if (EVP_DecryptUpdate(ctx.get(), nullptr, &len, kHeader.data(), static_cast<int>(kHeader.size())) != 1) {
        return std::nullopt;
    }
    std::string plain(bodyLength, '\0');
    if (EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &len, body,
                          static_cast<int>(bodyLength)) != 1) {
        return std::nullopt;
    }
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagLength), tag.data()) != 1) {
        return std::nullopt;
    }
    int finalLength = 0;
    // This step compares the tags. Until it succeeds the decrypted text is unverified, so no
    // earlier path may return it.
    if (EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + len,
                            &finalLength) != 1) {
        return std::nullopt;
    }
    plain.resize(static_cast<std::size_t>(len + finalLength));
    return plain;
}

// A directory that already exists is no error, and each successful call asks for owner-only access
// again.
bool ensureDirectory(const std::filesystem::path& directory) {
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    if (ec) {
        report(fmt::format("The keychain directory {} could not be created: {}", directory.string(),
                           ec.message()));
        return false;
    }
    ::chmod(directory.c_str(), 0700);
    return true;
}

// Creates the key file without ever replacing one that another process made
// meanwhile: the new key is written to a temporary file and hard-linked into
// place, which fails when the name already exists.
std::optional<SecData> createKeyFile(const std::filesystem::path& path) {
    SecData key{std::vector<std::uint8_t>(EncryptedKeychainStore::keyLength)};
    if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) return std::nullopt;
    std::string temp = path.string() + ".tmp-XXXXXX";
    // mkstemp fills in the X's in the string itself. The file sits beside the target because a
    // hard link cannot cross file systems.
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return std::nullopt;
    bool written = ::fchmod(fd, 0600) == 0 &&
                   ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) &&
                   ::fsync(fd) == 0;
    ::close(fd);
    // Linked only after the whole key has been written and synced, so the final name does not show
    // a partial key.
    if (written && ::link(temp.c_str(), path.c_str()) == 0) {
        ::unlink(temp.c_str());
        return key;
    }
    ::unlink(temp.c_str());
    // The link may have failed because another process got there first; its key is then used, so
    // that both seal with the same one.
    auto existing = readFile(path);
    if (existing && existing->size() == EncryptedKeychainStore::keyLength) return existing;
    return std::nullopt;
}

}  // namespace

// An empty value clears the setting, and a key of the wrong length leaves the old setting in
// place. A store that has already cached its key does not notice the change.
bool EncryptedKeychainStore::setKeySetting(std::optional<SecData> key) {
    if (key && key->size() != keyLength) return false;
    std::lock_guard lock(settingMutex());
    keySetting() = std::move(key);
    return true;
}

EncryptedKeychainStore::EncryptedKeychainStore(std::filesystem::path directory)
    : directory_(std::move(directory)), itemTexts_(std::make_unique<coding::ItemTexts>()) {}

EncryptedKeychainStore::~EncryptedKeychainStore() = default;

// Tries the cached key, then the setting, then the key file, and creates that file last.
std::optional<SecData> EncryptedKeychainStore::key() {
    if (key_) return key_;
    {
        std::lock_guard lock(settingMutex());
        if (keySetting()) return key_ = keySetting();
    }
    if (!ensureDirectory(directory_)) return std::nullopt;
    if (auto existing = readFile(keyPath())) {
        if (existing->size() == keyLength) return key_ = std::move(*existing);
        // The misfit has to leave this name, since createKeyFile() cannot link over an existing
        // file.
        setAside(keyPath(), fmt::format("the key file holds {} bytes instead of {}",
                                        existing->size(), keyLength));
    }
    key_ = createKeyFile(keyPath());
    if (!key_) report(fmt::format("The keychain key file {} could not be created.", keyPath().string()));
    return key_;
}

// Takes the first free suffix, so earlier copies survive: with .corrupt-1 taken, the file becomes
// .corrupt-2. A failed rename shows only in the reported message.
void EncryptedKeychainStore::setAside(const std::filesystem::path& path, const std::string& reason) {
    std::filesystem::path aside;
    std::error_code ec;
    for (int n = 1;; ++n) {
        aside = path;
        aside += fmt::format(".corrupt-{}", n);
        if (!std::filesystem::exists(aside, ec)) break;
    }
    std::filesystem::rename(path, aside, ec);
    report(fmt::format("The keychain file {} could not be read ({}); it was kept as {} and the "
                       "keychain starts empty.",
                       path.string(), reason, ec ? std::string("<not moved>") : aside.string()));
}

KeychainContents EncryptedKeychainStore::load() {
    std::error_code ec;
    // Without a store file the key is not looked up, so a first load creates neither directory nor
    // key file.
    if (!std::filesystem::exists(storePath(), ec)) return {};
    auto k = key();
    auto sealed = readFile(storePath());
    if (!k || !sealed) {
        report(fmt::format("The keychain file {} could not be opened.", storePath().string()));
        return {};
    }
    auto plain = unseal(*k, *sealed);
    if (!plain) {
        setAside(storePath(), "it does not decrypt with the keychain key");
        return {};
    }
    auto contents = coding::decode(*plain);
    if (!contents) {
        setAside(storePath(), "its contents are malformed");
        return {};
    }
    return std::move(*contents);
}

// itemTexts_ lives on from one save to the next, and each failure path clears it, so that a later
// save does not build on texts from a failed one.
bool EncryptedKeychainStore::save(const KeychainContents& contents, std::span<const std::int64_t> changed) {
    auto k = key();
    if (!k || !ensureDirectory(directory_)) {
        itemTexts_->clear();
        return false;
    }
    auto sealed = seal(*k, itemTexts_->encode(contents, changed));
    if (!sealed) {
        itemTexts_->clear();
        return false;
    }
    if (auto ec = writeFileAtomically(storePath(), std::span(sealed->data(), sealed->size()), 0600)) {
        // The keychain goes back to the items it had: none of the texts
        // made for this save is theirs for certain.
        itemTexts_->clear();
        report(fmt::format("The keychain file {} could not be written: {}", storePath().string(),
                           ec.message()));
        return false;
    }
    return true;
}

}  // namespace platform::security
