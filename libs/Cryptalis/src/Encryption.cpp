/*
 * Runs AES over a whole buffer with OpenSSL's EVP cipher calls. The four public overloads end in
 * one crypt function, with a flag for the direction; the text overloads first check for valid
 * UTF-8 and then view the same characters as bytes. No state is kept between calls, since each run
 * makes its own cipher context. A refusal at any step comes back as an absent result, without
 * partial output.
 */
#include "Cryptalis/Encryption.hpp"

#include <openssl/err.h>

#include <algorithm>
#include <vector>

#include "OpenSSLSupport.hpp"
#include "platform/foundation/URLCharacterSet.hpp"

namespace cryptalis {

namespace {

// A view, not a copy: the span is valid only as long as the characters behind text.
std::span<const std::uint8_t> bytesOf(std::string_view text) noexcept {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Empties this thread's OpenSSL error queue, so a later reader of the queue does not report this
// failure as its own.
std::optional<platform::Data> fail() {
    ERR_clear_error();
    return std::nullopt;
}

std::optional<platform::Data> crypt(bool encrypting, std::span<const std::uint8_t> data,
                                    std::span<const std::uint8_t> key,
                                    std::span<const std::uint8_t> iv,
                                    Encryption::Algorithm algorithm, Encryption::Options options) {
    // EVP_CipherInit_ex2 gets bare pointers without lengths, so both sizes must be checked before
    // it reads them. AES256 is enumerator 2 and needs 16 + 8 * 2 = 32 key bytes.
    if (key.size() != Encryption::keyLength(algorithm)) return std::nullopt;
    if (iv.size() != Encryption::ivLength) return std::nullopt;

    const EVP_CIPHER* cipher = detail::aesCipher(algorithm, options);
    detail::CipherContext ctx(EVP_CIPHER_CTX_new());
    const bool ecb = options == Encryption::Options::ECB;
    // EVP pads by default, so ECB has to switch padding off explicitly.
    if (!cipher || !ctx ||
        EVP_CipherInit_ex2(ctx.get(), cipher, key.data(), ecb ? nullptr : iv.data(),
                           encrypting ? 1 : 0, nullptr) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), ecb ? 0 : 1) != 1) {
        return fail();
    }

    // Padding adds at most one block; decryption never outgrows its input.
    std::vector<std::uint8_t> out(data.size() + (encrypting ? Encryption::ivLength : 0));
    // Encrypting 20 bytes with PKCS7 reserves 36: the update writes 16, the final call 16 more,
    // and out shrinks to 32. Decrypting those 32 writes 16 and then 4.
    std::uint8_t* const begin = out.data();
    std::size_t written = 0;
    for (std::size_t offset = 0; offset < data.size();) {
        // EVP_CipherUpdate takes its length as an int, so long input goes in pieces; ctx carries
        // an incomplete block from one piece to the next.
        const std::size_t chunk = std::min(data.size() - offset, detail::kMaxUpdateChunk);
        int produced = 0;
        if (EVP_CipherUpdate(ctx.get(), begin + written, &produced, data.data() + offset,
                             static_cast<int>(chunk)) != 1) {
            return fail();
        }
        written += static_cast<std::size_t>(produced);
        offset += chunk;
    }
    // Decryption holds back the last block until the final call, so there
    // is always room for what it writes here.
    std::uint8_t finalBlock[EVP_MAX_BLOCK_LENGTH];
    int produced = 0;
    // Incomplete input shows up here: 20 bytes with ECB leave 4 over and fail. PKCS7 decryption
    // checks the padding here, so empty input fails as well.
    if (EVP_CipherFinal_ex(ctx.get(), finalBlock, &produced) != 1) return fail();
    std::copy_n(finalBlock, produced, begin + written);
    written += static_cast<std::size_t>(produced);
    out.resize(written);
    return platform::Data(std::move(out));
}

}  // namespace

std::optional<platform::Data> Encryption::encrypt(std::span<const std::uint8_t> data,
                                                  std::span<const std::uint8_t> key,
                                                  std::span<const std::uint8_t> iv,
                                                  Algorithm algorithm, Options options) {
    return crypt(true, data, key, iv, algorithm, options);
}

std::optional<platform::Data> Encryption::decrypt(std::span<const std::uint8_t> data,
                                                  std::span<const std::uint8_t> key,
                                                  std::span<const std::uint8_t> iv,
                                                  Algorithm algorithm, Options options) {
    return crypt(false, data, key, iv, algorithm, options);
}

std::optional<platform::Data> Encryption::encrypt(std::span<const std::uint8_t> data,
                                                  std::string_view key, std::string_view iv,
                                                  Algorithm algorithm, Options options) {
    // Length is checked later in bytes, not characters: 15 ASCII letters and one two-byte letter
    // make 17 bytes, which crypt refuses.
    if (!platform::isValidUTF8(key) || !platform::isValidUTF8(iv)) return std::nullopt;
    return crypt(true, data, bytesOf(key), bytesOf(iv), algorithm, options);
}

std::optional<platform::Data> Encryption::decrypt(std::span<const std::uint8_t> data,
                                                  std::string_view key, std::string_view iv,
                                                  Algorithm algorithm, Options options) {
    if (!platform::isValidUTF8(key) || !platform::isValidUTF8(iv)) return std::nullopt;
    return crypt(false, data, bytesOf(key), bytesOf(iv), algorithm, options);
}

}  // namespace cryptalis
