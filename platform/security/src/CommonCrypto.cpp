/*
 * Runs one-shot AES encryption or decryption over a caller's buffer, putting OpenSSL's EVP
 * interface behind the CommonCrypto signature and status codes. The key length picks the cipher,
 * the arguments and output size are checked before a context is made, and the result is built in a
 * private buffer and copied out at the end. No state is kept between calls.
 */
#include "platform/security/CommonCrypto.hpp"

#include <openssl/evp.h>

#include <array>
#include <climits>
#include <memory>
#include <vector>

namespace platform::security {
namespace {

const EVP_CIPHER* cipherFor(std::size_t keyLength, bool ecb) {
    switch (keyLength) {
        case kCCKeySizeAES128: return ecb ? EVP_aes_128_ecb() : EVP_aes_128_cbc();
        case kCCKeySizeAES192: return ecb ? EVP_aes_192_ecb() : EVP_aes_192_cbc();
        case kCCKeySizeAES256: return ecb ? EVP_aes_256_ecb() : EVP_aes_256_cbc();
        // No other length is an AES key; CCCrypt turns the null into kCCParamError.
        default: return nullptr;
    }
}

}  // namespace

CCCryptorStatus CCCrypt(CCOperation op, CCAlgorithm alg, CCOptions options, const void* key,
                        std::size_t keyLength, const void* iv, const void* dataIn,
                        std::size_t dataInLength, void* dataOut, std::size_t dataOutAvailable,
                        std::size_t* dataOutMoved) {
    // Zeroed first so that a failing call reports no output; only the too-small and success paths
    // set it again.
    if (dataOutMoved) *dataOutMoved = 0;
    if (alg != kCCAlgorithmAES) return kCCUnimplemented;
    // EVP takes lengths as int, so the limit also leaves room for one extra block of output.
    if ((op != kCCEncrypt && op != kCCDecrypt) || key == nullptr ||
        (dataIn == nullptr && dataInLength > 0) || dataInLength > INT_MAX - kCCBlockSizeAES128) {
        return kCCParamError;
    }
    const bool padding = (options & kCCOptionPKCS7Padding) != 0;
    const bool ecb = (options & kCCOptionECBMode) != 0;
    const EVP_CIPHER* cipher = cipherFor(keyLength, ecb);
    if (cipher == nullptr) return kCCParamError;

    const bool aligned = dataInLength % kCCBlockSizeAES128 == 0;
    // Only padded encryption takes a partial block: 20 bytes are accepted there and refused
    // otherwise.
    if (!aligned && !(op == kCCEncrypt && padding)) return kCCAlignmentError;
    std::size_t needed = dataInLength;
    if (op == kCCEncrypt && padding) {
        // Padding adds 1 to 16 bytes, so a full last block gains another: 16 bytes become 32, and
        // so do 20.
        needed = (dataInLength / kCCBlockSizeAES128 + 1) * kCCBlockSizeAES128;
    }
    if (dataOut == nullptr || dataOutAvailable < needed) {
        if (dataOutMoved) *dataOutMoved = needed;
        return kCCBufferTooSmall;
    }

    std::array<unsigned char, kCCBlockSizeAES128> zeroIV{};
    const auto* ivBytes = iv ? static_cast<const unsigned char*>(iv) : zeroIV.data();
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                          EVP_CIPHER_CTX_free);
    if (!ctx) return kCCMemoryFailure;
    if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, static_cast<const unsigned char*>(key),
                          ecb ? nullptr : ivBytes, op == kCCEncrypt ? 1 : 0) != 1) {
        return kCCParamError;
    }
    // OpenSSL pads by default, so padding has to be switched off when the option is absent.
    EVP_CIPHER_CTX_set_padding(ctx.get(), padding ? 1 : 0);

    // OpenSSL may write up to one block more than the final length while
    // decrypting, so work in a buffer of its own and copy what is produced.
    std::vector<unsigned char> out(dataInLength + kCCBlockSizeAES128);
    int written = 0;
    int finalWritten = 0;
    if (EVP_CipherUpdate(ctx.get(), out.data(), &written, static_cast<const unsigned char*>(dataIn),
                         static_cast<int>(dataInLength)) != 1) {
        return kCCParamError;
    }
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + written, &finalWritten) != 1) {
        return op == kCCDecrypt ? kCCDecodeError : kCCParamError;
    }
    std::size_t total = static_cast<std::size_t>(written + finalWritten);
    std::copy(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(total),
              static_cast<unsigned char*>(dataOut));
    if (dataOutMoved) *dataOutMoved = total;
    return kCCSuccess;
}

}  // namespace platform::security
