/*
 * Runs AES-128 and SHA-1 through OpenSSL's EVP interface. Both cipher directions share one
 * routine, which checks the key and input length, sets up a context of its own, feeds the data in
 * chunks and lets the final step deal with the padding. Cipher failures that are reported pass
 * through one helper, while a missing SHA-1 ends in a fatal error. The algorithm objects are
 * shared by all calls.
 */
#include "Arbolt_Cryptor/Cryptor.hpp"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

#include "platform/core/Console.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/foundation/URLCharacterSet.hpp"

namespace arbolt {

namespace {

constexpr std::size_t kKeyLength = 16;
constexpr std::size_t kBlockLength = 16;

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* ctx) const noexcept { EVP_CIPHER_CTX_free(ctx); }
};

struct CipherFree {
    void operator()(EVP_CIPHER* cipher) const noexcept { EVP_CIPHER_free(cipher); }
};
struct DigestFree {
    void operator()(EVP_MD* md) const noexcept { EVP_MD_free(md); }
};

// Fetched once; released at exit before OpenSSL's own clean-up.
const EVP_CIPHER* aes128ECB() {
    // A failed fetch is kept too: the pointer then stays null and each later call that gets this
    // far ends in paramError.
    static const std::unique_ptr<EVP_CIPHER, CipherFree> cipher(
        EVP_CIPHER_fetch(nullptr, "AES-128-ECB", nullptr));
    return cipher.get();
}

const EVP_MD* sha1Digest() {
    static const std::unique_ptr<EVP_MD, DigestFree> md(EVP_MD_fetch(nullptr, "SHA1", nullptr));
    return md.get();
}

std::optional<platform::Data> failed(CryptorStatus status) {
    // OpenSSL queues errors per thread; entries left behind could be taken by a later OpenSSL user
    // on this thread for its own.
    ERR_clear_error();
    platform::console::print("\"Error: Failed to crypt data. Status " +
                             std::to_string(static_cast<std::int32_t>(status)) + "\"");
    return std::nullopt;
}

std::optional<platform::Data> crypt(bool encrypting, std::span<const std::uint8_t> data,
                                    std::string_view key) {
    // This comes before the length check, so a key that is not valid UTF-8 gives nothing and
    // prints no line, whatever its length.
    if (!platform::isValidUTF8(key)) return std::nullopt;
    // Only the first 16 bytes of the key count; a shorter key would leave
    // part of the AES key undefined, so it is refused.
    if (key.size() < kKeyLength) return failed(CryptorStatus::keySizeError);
    // Encryption pads any length, so only decryption is checked: 20 bytes leave a remainder of 4
    // and are refused. Empty input passes here and fails in the final step.
    if (!encrypting && data.size() % kBlockLength != 0) return failed(CryptorStatus::alignmentError);

    std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> ctx(EVP_CIPHER_CTX_new());
    const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.data());
    // The IV is null because ECB uses none, and PKCS#7 padding is OpenSSL's default for a new
    // context.
    if (!ctx || !aes128ECB() ||
        EVP_CipherInit_ex2(ctx.get(), aes128ECB(), keyBytes, nullptr, encrypting ? 1 : 0, nullptr) != 1) {
        return failed(CryptorStatus::paramError);
    }

    // Padding adds 1 to 16 bytes, so one spare block is enough: 6 bytes become 16, and 16 become
    // 32.
    std::vector<std::uint8_t> out(data.size() + kBlockLength);
    std::size_t written = 0;
    for (std::size_t offset = 0; offset < data.size();) {
        // OpenSSL takes the length as an int, so longer input is split. The cap is INT_MAX rounded
        // down to whole blocks, 2147483632 for a 32-bit int.
        const std::size_t chunk = std::min(data.size() - offset, std::size_t{INT_MAX} & ~(kBlockLength - 1));
        int produced = 0;
        if (EVP_CipherUpdate(ctx.get(), out.data() + written, &produced, data.data() + offset,
                             static_cast<int>(chunk)) != 1) {
            return failed(CryptorStatus::paramError);
        }
        // The two counters can drift apart: OpenSSL holds back a partial block, and on decryption
        // also the last full one, until more data or the final step arrives.
        written += static_cast<std::size_t>(produced);
        offset += chunk;
    }
    int produced = 0;
    // Encryption writes the last padded block here; decryption checks and strips the padding of
    // the block held back.
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + written, &produced) != 1) {
        return failed(CryptorStatus::decodeError);
    }
    written += static_cast<std::size_t>(produced);
    out.resize(written);
    return platform::Data(std::move(out));
}

}  // namespace

std::optional<platform::Data> aes128Encrypted(std::span<const std::uint8_t> data, std::string_view key) {
    return crypt(true, data, key);
}

std::optional<platform::Data> aes128Decrypted(std::span<const std::uint8_t> data, std::string_view key) {
    return crypt(false, data, key);
}

std::string sha1(std::string_view text) {
    const EVP_MD* md = sha1Digest();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Digesting in memory cannot fail once SHA-1 is available; its absence
    // is a broken installation, not a condition callers can handle.
    if (!md || EVP_Digest(text.data(), text.size(), digest, &length, md, nullptr) != 1) {
        platform::fatalError("SHA-1 is not available");
    }
    return platform::Data(digest, length).hexString();
}

}  // namespace arbolt
