#pragma once
// Encrypts a payload of any length for the holder of an RSA private key: the
// payload is encrypted with a fresh symmetric key and IV, and only that
// session key is encrypted with the recipient's 2048-bit RSA public key
// (PKCS#1 v1.5 padding), given as PEM text.
//
// The key parse is strict: the PEM markers and line feeds are removed, the
// rest must be standard Base64 of exactly the 294-byte SubjectPublicKeyInfo
// of a 2048-bit RSA key. Carriage returns, other key sizes and other key
// types are refused with `cannotParseKey`.
#include <cstdint>
#include <exception>
#include <functional>
#include <span>
#include <string>

#include "platform/foundation/Data.hpp"

namespace cryptalis {

struct HybridEncryption {
    /// The recipient's key and the asymmetric scheme (one case).
    struct AsymmetricAlgorithm {
        static AsymmetricAlgorithm rsa2048PKCS1(std::string publicKey) {
            return AsymmetricAlgorithm{std::move(publicKey)};
        }
        /// PEM text of the public key.
        std::string publicKey;
    };

    /// How the session key and IV are made and the payload encrypted. Each
    /// function may throw; its error ends the encryption unchanged.
    struct SymmetricAlgorithm {
        std::function<platform::Data()> generateKey;
        std::function<platform::Data()> generateIV;
        std::function<platform::Data(const platform::Data& key, const platform::Data& iv,
                                     std::span<const std::uint8_t> payload)>
            encrypt;

        /// 16 random key bytes, a random 16-byte IV, AES-128-CBC with PKCS#7;
        /// throws `cannotEncryptPayload` when the cipher gives nothing and
        /// `cryptalis::Error` when the random source fails.
        static SymmetricAlgorithm aes128();
    };

    struct EncryptedData {
        /// The session key encrypted with the public key (256 bytes).
        platform::Data sessionKey;
        /// The IV as generated, in the clear.
        platform::Data iv;
        /// The encrypted payload.
        platform::Data payload;

        bool operator==(const EncryptedData&) const = default;
    };

    class Error : public std::exception {
    public:
        enum class Code : std::uint8_t {
            wrappedCFError,
            cannotParseKey,
            cannotEncryptPayload,
            cannotEncryptSessionKey,
        };

        /// The crypto library refused; carries its error text.
        static Error wrappedCFError(std::string platformDescription);
        static Error cannotParseKey();
        static Error cannotEncryptPayload();
        static Error cannotEncryptSessionKey();

        Code code() const noexcept { return code_; }
        /// The crypto library's error text (wrappedCFError only).
        const std::string& platformDescription() const noexcept { return platformDescription_; }
        /// "CFError: …", "Cannot parse key", "Cannot encrypt payload" or
        /// "Cannot encrypt session key".
        const std::string& description() const noexcept { return description_; }
        const char* what() const noexcept override { return description_.c_str(); }

    private:
        Error(Code code, std::string platformDescription, std::string description)
            : code_(code),
              platformDescription_(std::move(platformDescription)),
              description_(std::move(description)) {}

        Code code_;
        std::string platformDescription_;
        std::string description_;
    };

    /// Key, IV, payload encryption, key parse, session-key encryption, in
    /// this order; the first error ends it.
    static EncryptedData encrypt(std::span<const std::uint8_t> payload,
                                 const AsymmetricAlgorithm& asymmetricAlgorithm,
                                 const SymmetricAlgorithm& symmetricAlgorithm);

    HybridEncryption() = delete;
};

}  // namespace cryptalis
