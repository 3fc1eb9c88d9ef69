/*
 * Tests AES encryption and decryption against published vectors, then by round trips and by input
 * that must be refused. The PKCS7 option is shown to mean CBC with padding, and the ECB option to
 * mean whole blocks without padding. Refusal is reported as an empty result and not as an
 * exception, so the tests check the result as a condition. Byte and text overloads are compared
 * with each other at the end.
 */
#include <gtest/gtest.h>

#include "Cryptalis/Encryption.hpp"
#include "TestBytes.hpp"

using cryptalis::Encryption;
using cryptalis::test::bytesFromHex;
using cryptalis::test::bytesOf;
using cryptalis::test::hexOf;
using Algorithm = Encryption::Algorithm;
using Options = Encryption::Options;

namespace {

// Sixteen bytes because the length of the IV is checked under ECB too, although that mode does not
// use its content.
const std::vector<std::uint8_t> kZeroIV(16, 0);

}  // namespace

// FIPS-197, appendix C: one block under each key size.
TEST(Encryption, ECBMatchesTheAESStandardVectors) {
    // Key and ciphertext are hex text; the plaintext is the same for the three key sizes.
    struct Case {
        Algorithm algorithm;
        const char* key;
        const char* ciphertext;
    };
    const Case cases[] = {
        {Algorithm::AES128, "000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {Algorithm::AES192, "000102030405060708090a0b0c0d0e0f1011121314151617",
         "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {Algorithm::AES256, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
         "8ea2b7ca516745bfeafc49904b496089"},
    };
    const auto plaintext = bytesFromHex("00112233445566778899aabbccddeeff");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const auto key = bytesFromHex(c.key);
        // One whole block goes in and one comes out, since ECB adds no padding here.
        const auto encrypted = Encryption::encrypt(plaintext, key, kZeroIV, c.algorithm, Options::ECB);
        // Stops the test before an empty result is dereferenced on the next line.
        ASSERT_TRUE(encrypted);
        EXPECT_EQ(hexOf(*encrypted), c.ciphertext);
        const auto decrypted = Encryption::decrypt(*encrypted, key, kZeroIV, c.algorithm, Options::ECB);
        ASSERT_TRUE(decrypted);
        EXPECT_EQ(decrypted->bytes(), plaintext);
    }
}

// NIST SP 800-38A, F.2: CBC over four blocks; PKCS#7 then adds one block.
TEST(Encryption, PKCS7IsCBCMatchingSP800_38A) {
    // Each ciphertext is the four published blocks, 64 bytes or 128 hex digits, without the
    // padding block.
    struct Case {
        Algorithm algorithm;
        const char* key;
        const char* ciphertext;
    };
    const Case cases[] = {
        {Algorithm::AES128, "2b7e151628aed2a6abf7158809cf4f3c",
         "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
         "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
        {Algorithm::AES192, "8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b",
         "4f021db243bc633d7178183a9fa071e8b4d9ada9ad7dedf4e5e738763f69145a"
         "571b242012fb7ae07fa9baac3df102e008b0e27988598881d920a9e64f5615cd"},
        {Algorithm::AES256, "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
         "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
         "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"},
    };
    // The same IV serves the three key sizes, and decryption must be given it again to recover the
    // first block.
    const auto iv = bytesFromHex("000102030405060708090a0b0c0d0e0f");
    const auto plaintext = bytesFromHex(
        "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
        "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const auto key = bytesFromHex(c.key);
        const auto encrypted = Encryption::encrypt(plaintext, key, iv, c.algorithm, Options::PKCS7);
        ASSERT_TRUE(encrypted);
        // A plaintext of 64 bytes already fills its blocks, so a full block of padding follows: 64
        // + 16 = 80.
        ASSERT_EQ(encrypted->size(), 80U);
        // Compares the first 64 bytes only. The fifth block is padding, which the vectors do not
        // list; the decryption below checks it.
        EXPECT_EQ(hexOf(encrypted->bytes()).substr(0, 128), c.ciphertext);
        const auto decrypted = Encryption::decrypt(*encrypted, key, iv, c.algorithm, Options::PKCS7);
        ASSERT_TRUE(decrypted);
        EXPECT_EQ(decrypted->bytes(), plaintext);
    }
}

TEST(Encryption, OutputLengthsAndRoundTripsForEveryAlgorithm) {
    for (const auto algorithm : {Algorithm::AES128, Algorithm::AES192, Algorithm::AES256}) {
        const std::vector<std::uint8_t> key(Encryption::keyLength(algorithm), 0x42);
        // The lengths sit on and beside the block boundaries: empty, one short of a block, exact,
        // one over, two blocks, and a long one that is not a multiple of 16.
        for (const std::size_t length : {0, 1, 15, 16, 17, 32, 1000}) {
            SCOPED_TRACE(testing::Message() << "key " << key.size() << " length " << length);
            std::vector<std::uint8_t> data(length);
            // The pattern repeats only after 256 bytes, so neighbouring blocks differ and a lost
            // or swapped block would show.
            for (std::size_t i = 0; i < length; ++i) data[i] = static_cast<std::uint8_t>(i * 7);

            // Length 17 gives (17 / 16 + 1) * 16 = 32, and length 0 still gives 16, because
            // padding is added even to whole blocks.
            const auto padded = Encryption::encrypt(data, key, kZeroIV, algorithm, Options::PKCS7);
            ASSERT_TRUE(padded);
            EXPECT_EQ(padded->size(), (length / 16 + 1) * 16);  // 1 to 16 bytes of padding
            EXPECT_EQ(Encryption::decrypt(*padded, key, kZeroIV, algorithm, Options::PKCS7)->bytes(), data);

            const auto ecb = Encryption::encrypt(data, key, kZeroIV, algorithm, Options::ECB);
            // Among the lengths above 0, 16, 32 take this branch; 1000 does not, as 1000 = 62 * 16
            // + 8.
            if (length % 16 == 0) {
                ASSERT_TRUE(ecb);
                EXPECT_EQ(ecb->size(), length);
                EXPECT_EQ(Encryption::decrypt(*ecb, key, kZeroIV, algorithm, Options::ECB)->bytes(), data);
            } else {
                EXPECT_FALSE(ecb);  // not a whole number of blocks
            }
        }
    }
}

TEST(Encryption, WrongKeyOrIVLengthGivesNothing) {
    // One whole block, so ECB has no reason to refuse the data itself and the lengths under test
    // decide.
    const std::vector<std::uint8_t> data(16, 1);
    struct Case {
        Algorithm algorithm;
        std::size_t keyLength;
        std::size_t ivLength;
        Options options;
    };
    // The first four cases pair an algorithm with a key of another size or none, keeping a valid
    // IV. The last three keep a valid key and vary the IV, including an empty IV under ECB.
    const Case cases[] = {
        {Algorithm::AES256, 16, 16, Options::PKCS7}, {Algorithm::AES128, 32, 16, Options::PKCS7},
        {Algorithm::AES192, 16, 16, Options::ECB},   {Algorithm::AES128, 0, 16, Options::ECB},
        {Algorithm::AES128, 16, 15, Options::PKCS7}, {Algorithm::AES128, 16, 17, Options::PKCS7},
        {Algorithm::AES128, 16, 0, Options::ECB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.keyLength << " iv " << c.ivLength);
        const std::vector<std::uint8_t> key(c.keyLength, 7);
        const std::vector<std::uint8_t> iv(c.ivLength, 9);
        EXPECT_FALSE(Encryption::encrypt(data, key, iv, c.algorithm, c.options));
        EXPECT_FALSE(Encryption::decrypt(data, key, iv, c.algorithm, c.options));
    }
}

TEST(Encryption, DamagedOrMisalignedCiphertextGivesNothing) {
    const std::vector<std::uint8_t> key(16, 1);
    const std::vector<std::uint8_t> otherKey(16, 2);
    // The text is exactly 16 bytes, so its ciphertext is 32 bytes long, the second block being
    // padding.
    const auto data = bytesOf("some secret text");
    const auto encrypted = *Encryption::encrypt(data, key, kZeroIV, Algorithm::AES128, Options::PKCS7);

    // Under another key the padding of this particular ciphertext does not check out.
    EXPECT_FALSE(Encryption::decrypt(encrypted, otherKey, kZeroIV, Algorithm::AES128, Options::PKCS7));
    // Cutting at 20 leaves one whole block and 4 bytes, which is no block boundary.
    const std::vector<std::uint8_t> truncated(encrypted.begin(), encrypted.begin() + 20);
    EXPECT_FALSE(Encryption::decrypt(truncated, key, kZeroIV, Algorithm::AES128, Options::PKCS7));
    // Padding adds at least one byte, so even an empty plaintext has a ciphertext of 16 bytes and
    // an empty ciphertext cannot be valid.
    EXPECT_FALSE(Encryption::decrypt(std::vector<std::uint8_t>{}, key, kZeroIV, Algorithm::AES128,
                                     Options::PKCS7));
    // ECB has no padding to check, so here the length of 20 alone causes the refusal.
    EXPECT_FALSE(Encryption::decrypt(std::vector<std::uint8_t>(20, 0), key, kZeroIV, Algorithm::AES128,
                                     Options::ECB));
}

TEST(Encryption, TextKeysCountTheirUTF8Bytes) {
    const auto data = bytesOf("payload");
    // Exactly 16 ASCII characters and therefore 16 bytes, the IV size required.
    const std::string iv = "fixed-iv-16bytes";
    const auto withText = Encryption::encrypt(data, "0123456789abcdef", iv, Algorithm::AES128, Options::PKCS7);
    const auto withBytes = Encryption::encrypt(data, bytesOf("0123456789abcdef"), bytesOf(iv),
                                               Algorithm::AES128, Options::PKCS7);
    ASSERT_TRUE(withText);
    // Equal ciphertexts show that text is used as its raw bytes, with no derivation step in
    // between.
    EXPECT_EQ(*withText, *withBytes);
    EXPECT_EQ(Encryption::decrypt(*withText, "0123456789abcdef", iv, Algorithm::AES128, Options::PKCS7)->bytes(),
              data);

    // 14 characters, 16 bytes: "é" takes two.
    EXPECT_TRUE(Encryption::encrypt(data, "éé0123456789ab", iv, Algorithm::AES128, Options::PKCS7));
    // This one has 16 characters but 17 bytes, so counting characters would wrongly accept it.
    EXPECT_FALSE(Encryption::encrypt(data, "é0123456789abcde", iv, Algorithm::AES128, Options::PKCS7));
    // Text that is not UTF-8 cannot be a key or IV.
    EXPECT_FALSE(Encryption::encrypt(data, "0123456789abcde\xFF", iv, Algorithm::AES128, Options::PKCS7));
    // The IV is 15 ASCII bytes plus one invalid byte, 16 in all; its length is right and only the
    // encoding is wrong.
    EXPECT_FALSE(Encryption::decrypt(*withText, "0123456789abcdef", "fixed-iv-16byte\xFF", Algorithm::AES128,
                                     Options::PKCS7));
}
