/*
 * Hands out OpenSSL algorithm objects that are fetched on first use and then kept, and turns
 * OpenSSL's error queue into text. The pointers returned are borrowed: function-local statics own
 * the objects, so callers must not free them. A fetch that fails leaves a null in its slot, which
 * callers receive and which is not fetched again.
 */
#include "OpenSSLSupport.hpp"

#include <openssl/err.h>

#include <array>
#include <map>
#include <mutex>
#include <string_view>

namespace cryptalis::detail {

namespace {

// Fetched objects are released when the process ends, before OpenSSL's own
// clean-up runs (it registers its exit handler before they are fetched).
struct CipherFree {
    void operator()(EVP_CIPHER* cipher) const noexcept { EVP_CIPHER_free(cipher); }
};
struct DigestFree {
    void operator()(EVP_MD* md) const noexcept { EVP_MD_free(md); }
};
struct MacFree {
    void operator()(EVP_MAC* mac) const noexcept { EVP_MAC_free(mac); }
};

}  // namespace

const EVP_CIPHER* aesCipher(Encryption::Algorithm algorithm, Encryption::Options options) {
    using Cipher = std::unique_ptr<EVP_CIPHER, CipherFree>;
    static const std::array<Cipher, 6> ciphers = [] {
        constexpr const char* names[] = {"AES-128-CBC", "AES-192-CBC", "AES-256-CBC",
                                         "AES-128-ECB", "AES-192-ECB", "AES-256-ECB"};
        std::array<Cipher, 6> fetched;
        for (std::size_t i = 0; i < fetched.size(); ++i) {
            fetched[i].reset(EVP_CIPHER_fetch(nullptr, names[i], nullptr));
        }
        return fetched;
    }();
    const std::size_t mode = options == Encryption::Options::ECB ? 3 : 0;
    // The algorithm's enumerators must be 0, 1 and 2 in the order of the names above; ECB with
    // value 2 gives 3 + 2 = 5, AES-256-ECB.
    return ciphers[mode + static_cast<std::size_t>(algorithm)].get();
}

const EVP_MD* messageDigest(const char* name) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<EVP_MD, DigestFree>, std::less<>> digests;
    // Held through the fetch as well, so two threads cannot fetch and insert the same name.
    std::lock_guard lock(mutex);
    if (const auto it = digests.find(std::string_view(name)); it != digests.end()) return it->second.get();
    EVP_MD* md = EVP_MD_fetch(nullptr, name, nullptr);
    digests.emplace(name, std::unique_ptr<EVP_MD, DigestFree>(md));
    return md;
}

EVP_MAC* hmacAlgorithm() {
    static const std::unique_ptr<EVP_MAC, MacFree> mac(EVP_MAC_fetch(nullptr, "HMAC", nullptr));
    return mac.get();
}

std::string takeOpenSSLErrors() {
    std::string text;
    // Each call removes the oldest entry from this thread's queue; 0 means the queue is empty.
    while (const unsigned long code = ERR_get_error()) {
        char buffer[256];
        ERR_error_string_n(code, buffer, sizeof buffer);
        if (!text.empty()) text += "; ";
        text += buffer;
    }
    return text;
}

}  // namespace cryptalis::detail
