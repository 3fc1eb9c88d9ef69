/*
 * Tests hybrid encryption, in which a fresh AES key encrypts the payload and the recipient's RSA
 * public key encrypts that AES key. The fixture generates one RSA key pair for the suite and plays
 * the recipient, undoing both steps with OpenSSL and the Encryption class. Other tests feed
 * unusable public keys, failing generators and a failing random source, and check which error
 * comes out. Those checks also pin the order of the steps: key, IV, payload, and only then the
 * public key.
 */
#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include "Cryptalis/Encryption.hpp"
#include "Cryptalis/Error.hpp"
#include "Cryptalis/HybridEncryption.hpp"
#include "RandomSource.hpp"
#include "TestBytes.hpp"

using cryptalis::Encryption;
using cryptalis::HybridEncryption;
using cryptalis::test::bytesOf;
using Code = HybridEncryption::Error::Code;

namespace {

// A well-formed RSA key of another size than 2048 bits, to be refused for its size.
constexpr const char* kRSA1024PublicKey = R"(-----BEGIN PUBLIC KEY-----
MIGfMA0GCSqGSIb3DQEBAQUAA4GNADCBiQKBgQC0bFupnq2T/WH96vssRzGAtHlF
FbVqrFAzBrz81Hb+cCFVF2hnJB/dGNiBvSnBxBII1/ALvhtjK9Mn3t2ryHpr+igt
FqvYAegce4KcPHBZY4AMK3yARaxlWvClpeTxBRr0KRB7JT6cWiDaJwz73pitr1EF
mWma2+Uq7gX5X4cPfQIDAQAB
-----END PUBLIC KEY-----
)";

constexpr const char* kRSA4096PublicKey = R"(-----BEGIN PUBLIC KEY-----
MIICIjANBgkqhkiG9w0BAQEFAAOCAg8AMIICCgKCAgEAs3+RPOeyYHvPet9QSwni
NuRclCnY6fXLfaw9wvoekzsR1Clds7u0fufCc3jP4l6jGYBWfmmJOoLyaVHZMmJS
4KieEG19snD/CYvkVi4Li4bAKOyCTiL/0y7W6OvgjEEMCNCReH1jmnS5a6wrHimf
0zpS6xV9uoi8p1Xu5sjW98Ua626smFrRTQnElinMrVy8NgT/YWNhjUSuHOVHeVC7
9H0kwDyLkC/x670x91J6D6jAZB/dHZxrdsBu4Wfungb+YhjndeM2KpZZLQr7VccN
1ppfjtKbXUPBrp4sL86OF123FKn4xFKX5E1j7HSznKG8qYing9hNXReNrh+M4p+m
cbxTSBN5HdM5iF3B/NNeqxspmJkZ5orkHf89KKNgpu06BRDkihQz87WrrmuKj8o0
m0marHs3Ti6MvAu8777DiqpL4wnNMx7IqDbjY99kL8z4kYcUZElrkX5wa0h4SQYh
Chuga8BEJ7AJH1+Vt9qBmOWR392l3gxPXB7mLuFCv9YKf85OLGNGRL9JO9zi6ILb
F9/UOeJAhLmoApnFr5p5LktzXwSmv4/7m2+DSBBM4qgTvylVaLjtuUetACtImBt6
uYTjqjFd15NU5vF1szVt8AhyzxPIUhhi+wY7YNiLFj0hvuAgOjMB2uWr1dBoN0EX
wj5ZfCcpvwUEyPk8w8YFam8CAwEAAQ==
-----END PUBLIC KEY-----
)";

// A well-formed public key that is not RSA at all.
constexpr const char* kECPublicKey = R"(-----BEGIN PUBLIC KEY-----
MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEzqsrXbuWSDTG7bKmQkRox6GSx58j
oIOFZA3symfa6JbNRdsDjt8hG+F8NYhY0jGXq5Mq3h/9sEvUhECbUz6mFw==
-----END PUBLIC KEY-----
)";

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    // Resuming behind the replacement matters when it contains the searched text: turning a line
    // feed into carriage return plus line feed would otherwise find its own output without end.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::string pemOfDER(const std::vector<std::uint8_t>& der) {
    // Base64 needs 4 characters for each started group of 3 bytes, and EVP_EncodeBlock also writes
    // a terminating zero. For 294 bytes that is 4 * 98 + 1 = 393.
    std::string base64(4 * ((der.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()), der.data(),
                                       static_cast<int>(der.size()));
    // The returned length leaves out the terminating zero, so this drops it from the string.
    base64.resize(static_cast<std::size_t>(length));
    std::string pem = "-----BEGIN PUBLIC KEY-----\n";
    // Lines hold 64 characters as PEM expects; 392 characters make six full lines and one of 8.
    for (std::size_t i = 0; i < base64.size(); i += 64) pem += base64.substr(i, 64) + "\n";
    return pem + "-----END PUBLIC KEY-----\n";
}

// Runs an encryption that is expected to fail and returns its error code, so a test can state one
// line per bad key. Exceptions of another type pass through to the test.
HybridEncryption::Error::Code errorCode(const std::string& pem) {
    try {
        HybridEncryption::encrypt(bytesOf("payload"), HybridEncryption::AsymmetricAlgorithm::rsa2048PKCS1(pem),
                                  HybridEncryption::SymmetricAlgorithm::aes128());
    } catch (const HybridEncryption::Error& error) {
        return error.code();
    }
    // Marks the test as failed but lets it go on, so a value must still be returned. The one below
    // differs from the code the callers expect.
    ADD_FAILURE() << "no error thrown";
    return Code::cannotEncryptSessionKey;
}

// Shares one key pair among the tests, because generating an RSA key is slow. The tests only read
// it.
class HybridEncryptionTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The size is read from a variable argument list as a size_t, so the cast is needed; a
        // plain int could be misread.
        key_ = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<std::size_t>(2048));
        ASSERT_NE(key_, nullptr);
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_PUBKEY(bio, key_);
        char* text = nullptr;
        // Gives a pointer into the BIO's own buffer, so the text has to be copied before the BIO
        // is freed.
        const long length = BIO_get_mem_data(bio, &text);
        publicPEM_ = new std::string(text, static_cast<std::size_t>(length));
        BIO_free(bio);

        unsigned char* der = nullptr;
        // Given a null pointer, i2d_PUBKEY allocates the buffer itself, and it must be released
        // with OPENSSL_free.
        const int derLength = i2d_PUBKEY(key_, &der);
        publicDER_ = new std::vector<std::uint8_t>(der, der + derLength);
        OPENSSL_free(der);
    }
    static void TearDownTestSuite() {
        // Freeing null is allowed in these three calls, so this also holds when set-up stopped at
        // its assertion.
        EVP_PKEY_free(key_);
        delete publicPEM_;
        delete publicDER_;
    }

    // Acts as the recipient and recovers the session key. A failure returns an empty vector, which
    // the caller's size check catches.
    static std::vector<std::uint8_t> decryptWithPrivateKey(const platform::Data& encrypted) {
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, key_, nullptr);
        EVP_PKEY_decrypt_init(ctx);
        EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING);
        std::vector<std::uint8_t> out(512);
        // Carries the buffer size in and the number of bytes written out; 512 leaves ample room
        // for a 2048-bit key, whose results are under 256 bytes.
        std::size_t length = out.size();
        const int rc = EVP_PKEY_decrypt(ctx, out.data(), &length, encrypted.data(), encrypted.size());
        EVP_PKEY_CTX_free(ctx);
        if (rc != 1) return {};
        out.resize(length);
        return out;
    }

    static HybridEncryption::AsymmetricAlgorithm recipient() {
        return HybridEncryption::AsymmetricAlgorithm::rsa2048PKCS1(*publicPEM_);
    }

    // Raw pointers, because these are created and freed by the suite's set-up and tear-down and
    // not with each test object.
    static inline EVP_PKEY* key_ = nullptr;
    static inline std::string* publicPEM_ = nullptr;
    static inline std::vector<std::uint8_t>* publicDER_ = nullptr;
};

}  // namespace

TEST_F(HybridEncryptionTest, TheRecipientDecryptsSessionKeyThenPayload) {
    // An empty payload, exactly one block, and one that ends inside a block.
    for (const std::size_t length : {0, 16, 1000}) {
        SCOPED_TRACE(length);
        std::vector<std::uint8_t> payload(length);
        for (std::size_t i = 0; i < length; ++i) payload[i] = static_cast<std::uint8_t>(i);

        const auto result =
            HybridEncryption::encrypt(payload, recipient(), HybridEncryption::SymmetricAlgorithm::aes128());
        // An RSA result is as long as the modulus: 2048 / 8 = 256 bytes, whatever the size of the
        // session key.
        EXPECT_EQ(result.sessionKey.size(), 256U);
        EXPECT_EQ(result.iv.size(), 16U);
        // Padding is included, so 0 gives 16, 16 gives 32, and 1000 gives (62 + 1) * 16 = 1008.
        EXPECT_EQ(result.payload.size(), (length / 16 + 1) * 16);

        const auto sessionKey = decryptWithPrivateKey(result.sessionKey);
        // The exact AES-128 key length shows that the RSA padding was removed; without it the next
        // step could only fail.
        ASSERT_EQ(sessionKey.size(), 16U);
        const auto decrypted = Encryption::decrypt(result.payload, sessionKey, result.iv,
                                                   Encryption::Algorithm::AES128, Encryption::Options::PKCS7);
        ASSERT_TRUE(decrypted);
        EXPECT_EQ(decrypted->bytes(), payload);
    }
}

// Encrypts one payload twice. A repeated key or IV would show as an equal field, and equal
// payloads would let an observer see that the same text was sent.
TEST_F(HybridEncryptionTest, EveryEncryptionIsFresh) {
    const auto payload = bytesOf("same payload");
    const auto a = HybridEncryption::encrypt(payload, recipient(), HybridEncryption::SymmetricAlgorithm::aes128());
    const auto b = HybridEncryption::encrypt(payload, recipient(), HybridEncryption::SymmetricAlgorithm::aes128());
    EXPECT_NE(a.sessionKey, b.sessionKey);
    EXPECT_NE(a.iv, b.iv);
    EXPECT_NE(a.payload, b.payload);
}

TEST_F(HybridEncryptionTest, TheKeyParseIsStrict) {
    // Carriage returns and spaces in place of line feeds are refused, although the Base64 between
    // them is unchanged.
    EXPECT_EQ(errorCode(replaceAll(*publicPEM_, "\n", "\r\n")), Code::cannotParseKey);
    EXPECT_EQ(errorCode(replaceAll(*publicPEM_, "\n", " ")), Code::cannotParseKey);
    EXPECT_EQ(errorCode(kRSA1024PublicKey), Code::cannotParseKey);
    EXPECT_EQ(errorCode(kRSA4096PublicKey), Code::cannotParseKey);
    EXPECT_EQ(errorCode(kECPublicKey), Code::cannotParseKey);
    EXPECT_EQ(errorCode(""), Code::cannotParseKey);
    EXPECT_EQ(errorCode("-----BEGIN PUBLIC KEY-----\n%%%%\n-----END PUBLIC KEY-----\n"), Code::cannotParseKey);

    // Without markers or line breaks the Base64 alone is still accepted.
    std::string bare = replaceAll(*publicPEM_, "-----BEGIN PUBLIC KEY-----", "");
    // Only the two markers are removed; the line feeds stay in the text.
    bare = replaceAll(bare, "-----END PUBLIC KEY-----", "");
    EXPECT_NO_THROW(HybridEncryption::encrypt(bytesOf("x"), HybridEncryption::AsymmetricAlgorithm::rsa2048PKCS1(bare),
                                              HybridEncryption::SymmetricAlgorithm::aes128()));
}

TEST_F(HybridEncryptionTest, AKeyOfTheRightLengthThatIsNoRSAKeyIsRefusedByTheLibrary) {
    auto der = *publicDER_;
    // The offset used below fits this encoding only, so a different length must stop the test.
    ASSERT_EQ(der.size(), 294U);
    // Changing a single tag byte keeps the total at 294, so a check of the length still passes and
    // the refusal has to come from OpenSSL.
    der[24] = 0x04;  // the RSAPublicKey sequence becomes an octet string
    try {
        HybridEncryption::encrypt(bytesOf("x"), HybridEncryption::AsymmetricAlgorithm::rsa2048PKCS1(pemOfDER(der)),
                                  HybridEncryption::SymmetricAlgorithm::aes128());
        FAIL() << "no error thrown";
    } catch (const HybridEncryption::Error& error) {
        EXPECT_EQ(error.code(), Code::wrappedCFError);
        // The wording belongs to the library, so the test asks only that there is some, and then
        // that the description is built from it.
        EXPECT_FALSE(error.platformDescription().empty());
        EXPECT_EQ(error.description(), "CFError: " + error.platformDescription());
    }
}

TEST_F(HybridEncryptionTest, SymmetricFailuresEndTheEncryptionInOrder) {
    // A type of the test's own, so catching it proves that the generator's exception comes through
    // without being wrapped.
    struct KeyFailure {};
    bool ivGenerated = false;
    auto failingKey = HybridEncryption::SymmetricAlgorithm::aes128();
    failingKey.generateKey = []() -> platform::Data { throw KeyFailure{}; };
    failingKey.generateIV = [&] {
        ivGenerated = true;
        return platform::Data();
    };
    EXPECT_THROW(HybridEncryption::encrypt(bytesOf("x"), recipient(), failingKey), KeyFailure);
    // The key is generated before the IV, and a failure there ends the encryption at once.
    EXPECT_FALSE(ivGenerated);

    // A key the cipher cannot take: the payload step fails before the key text is read.
    auto shortKey = HybridEncryption::SymmetricAlgorithm::aes128();
    // One byte short of the 16 that AES-128 requires.
    shortKey.generateKey = [] { return platform::Data(std::vector<std::uint8_t>(15, 1)); };
    try {
        // The public key is unusable as well, so the reported code tells which of the two steps
        // ran first.
        HybridEncryption::encrypt(bytesOf("x"), HybridEncryption::AsymmetricAlgorithm::rsa2048PKCS1("not a key"),
                                  shortKey);
        FAIL() << "no error thrown";
    } catch (const HybridEncryption::Error& error) {
        EXPECT_EQ(error.code(), Code::cannotEncryptPayload);
        EXPECT_EQ(error.description(), "Cannot encrypt payload");
    }

    // The random source's error passes through unchanged.
    const auto previous = cryptalis::detail::replaceRandomFill([](std::uint8_t*, std::size_t) { return -7; });
    EXPECT_THROW(HybridEncryption::encrypt(bytesOf("x"), recipient(), HybridEncryption::SymmetricAlgorithm::aes128()),
                 cryptalis::Error);
    // Reached even if the check above fails, since EXPECT_THROW does not leave the test; otherwise
    // later tests would keep the failing source.
    cryptalis::detail::replaceRandomFill(previous);
}

TEST(HybridEncryptionError, DescriptionTexts) {
    EXPECT_EQ(HybridEncryption::Error::cannotParseKey().description(), "Cannot parse key");
    EXPECT_EQ(HybridEncryption::Error::cannotEncryptSessionKey().description(), "Cannot encrypt session key");
    // The result of what is a C string, so its characters are compared; EXPECT_EQ would compare
    // the addresses.
    EXPECT_STREQ(HybridEncryption::Error::wrappedCFError("bad key").what(), "CFError: bad key");
}
