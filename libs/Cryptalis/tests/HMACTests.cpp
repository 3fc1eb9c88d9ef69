/*
 * Tests the HMAC functions for the four SHA-2 sizes against published vectors, then checks that
 * the text and byte overloads agree. Message and key can each be given as bytes or as text, which
 * makes four overloads. Bytes are taken as they are, while text that is not valid UTF-8 yields an
 * empty result.
 */
#include <gtest/gtest.h>

#include "Cryptalis/HMAC.hpp"
#include "TestBytes.hpp"

using cryptalis::HMAC;
using cryptalis::test::bytesFromHex;
using cryptalis::test::bytesOf;
using cryptalis::test::hexOf;

// RFC 4231, test cases 1-4, 6 and 7 (case 5 checks a truncated output,
// which this interface does not offer).
TEST(HMAC, MatchesRFC4231) {
    // One key and message with the expected code for each of the four hash algorithms, as
    // lower-case hex.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> key;
        std::vector<std::uint8_t> data;
        const char* sha224;
        const char* sha256;
        const char* sha384;
        const char* sha512;
    };
    // 131 bytes exceed the block of SHA-384 and SHA-512 (128 bytes) as well as that of SHA-224 and
    // SHA-256 (64 bytes). HMAC must then hash the key first under each of the four.
    const std::vector<std::uint8_t> longKey(131, 0xaa);
    // The cases cover a key shorter than the hash result, one of only 4 bytes, binary input with
    // high bytes, and keys beyond the block size. The last case also has a message longer than one
    // block.
    const Case cases[] = {
        {"1", std::vector<std::uint8_t>(20, 0x0b), bytesOf("Hi There"),
         "896fb1128abbdf196832107cd49df33f47b4b1169912ba4f53684b22",
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7",
         "afd03944d84895626b0825f4ab46907f15f9dadbe4101ec682aa034c7cebc59cfaea9ea9076ede7f4af152e8b2fa9cb6",
         "87aa7cdea5ef619d4ff0b4241a1d6cb02379f4e2ce4ec2787ad0b30545e17cdedaa833b7d6b8a702038b274eaea3f4e4"
         "be9d914eeb61f1702e696c203a126854"},
        {"2", bytesOf("Jefe"), bytesOf("what do ya want for nothing?"),
         "a30e01098bc6dbbf45690f3a7e9e6d0f8bbea2a39e6148008fd05e44",
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843",
         "af45d2e376484031617f78d2b58a6b1b9c7ef464f5a01b47e42ec3736322445e8e2240ca5e69e2c78b3239ecfab21649",
         "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea2505549758bf75c05a994a6d034f65f8f0e6fd"
         "caeab1a34d4a6b4b636e070a38bce737"},
        {"3", std::vector<std::uint8_t>(20, 0xaa), std::vector<std::uint8_t>(50, 0xdd),
         "7fb3cb3588c6c1f6ffa9694d7d6ad2649365b0c1f65d69d1ec8333ea",
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe",
         "88062608d3e6ad8a0aa2ace014c8a86f0aa635d947ac9febe83ef4e55966144b2a5ab39dc13814b94e3ab6e101a34f27",
         "fa73b0089d56a284efb0f0756c890be9b1b5dbdd8ee81a3655f83e33b2279d39bf3e848279a722c806b485a47e67c807"
         "b946a337bee8942674278859e13292fb"},
        {"4", bytesFromHex("0102030405060708090a0b0c0d0e0f10111213141516171819"),
         std::vector<std::uint8_t>(50, 0xcd), "6c11506874013cac6a2abc1bb382627cec6a90d86efc012de7afec5a",
         "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b",
         "3e8a69b7783c25851933ab6290af6ca77a9981480850009cc5577c6e1f573b4e6801dd23c4a7d679ccf8a386c674cffb",
         "b0ba465637458c6990e5a8c5f61d4af7e576d97ff94b872de76f8050361ee3dba91ca5c11aa25eb4d679275cc5788063"
         "a5f19741120c4f2de2adebeb10a298dd"},
        {"6 (key longer than a block)", longKey, bytesOf("Test Using Larger Than Block-Size Key - Hash Key First"),
         "95e9a0db962095adaebe9b2d6f0dbce2d499f112f2d2b7273fa6870e",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54",
         "4ece084485813e9088d2c63a041bc5b44f9ef1012a2b588f3cd11f05033ac4c60c2ef6ab4030fe8296248df163f44952",
         "80b24263c7c1a3ebb71493c1dd7be8b49b46d1f41b4aeec1121b013783f8f3526b56d037e05f2598bd0fd2215d6a1e52"
         "95e64f73f63f0aec8b915a985d786598"},
        {"7 (key and data longer than a block)", longKey,
         bytesOf("This is a test using a larger than block-size key and a larger than block-size data. The key "
                 "needs to be hashed before being used by the HMAC algorithm."),
         "3a854166ac5d9f023f54d517d0b39dbd946770db9c2b95c9f6f565d1",
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2",
         "6617178e941f020d351e2f254e8fd32c602420feb0b8fb9adccebb82461e99c5a678cc31e799176d3860e6110c46523e",
         "e37b6a775dc87dbaa4dfa9f96e5e3ffddebd71f8867289865df5a32d20cdc944b6022cac3c4982b10d5eeb55c3e4de15"
         "134676fb6de0446065c97440fa8c6a58"},
    };
    for (const auto& c : cases) {
        // Names the case in a failure message, since the four comparisons below look alike for
        // each case.
        SCOPED_TRACE(c.name);
        // The message comes first and the key second. Both are byte vectors here, so exchanging
        // them would compile and show up only as a wrong code.
        EXPECT_EQ(hexOf(HMAC::authenticate(c.data, c.key, HMAC::Algorithm::SHA224)), c.sha224);
        EXPECT_EQ(hexOf(HMAC::authenticate(c.data, c.key, HMAC::Algorithm::SHA256)), c.sha256);
        EXPECT_EQ(hexOf(HMAC::authenticate(c.data, c.key, HMAC::Algorithm::SHA384)), c.sha384);
        EXPECT_EQ(hexOf(HMAC::authenticate(c.data, c.key, HMAC::Algorithm::SHA512)), c.sha512);
    }
}

TEST(HMAC, TextAndByteOverloadsAgreeAndResultsHaveTheTableLength) {
    // The umlauts and the sharp s take two bytes each in UTF-8, so this text has 5 characters and
    // 7 bytes; the key has 9 characters and 10 bytes. An overload that counted characters would
    // give another code.
    const std::string message = "grüße";
    const std::string key = "schlüssel";
    for (const auto algorithm :
         {HMAC::Algorithm::SHA224, HMAC::Algorithm::SHA256, HMAC::Algorithm::SHA384, HMAC::Algorithm::SHA512}) {
        // The byte overload serves as the reference, being the one checked against the published
        // vectors above.
        const auto bytes = HMAC::authenticate(bytesOf(message), bytesOf(key), algorithm);
        EXPECT_EQ(bytes.size(), HMAC::resultLength(algorithm));
        EXPECT_EQ(HMAC::authenticate(bytesOf(message), std::string_view(key), algorithm), bytes);
        // The mixed overloads are called with an explicit string view, so that each call selects
        // the intended one.
        EXPECT_EQ(HMAC::authenticate(std::string_view(message), bytesOf(key), algorithm), bytes);
        EXPECT_EQ(HMAC::authenticate(std::string_view(message), std::string_view(key), algorithm), bytes);
    }
    // The lengths are in bytes: 224 / 8 = 28 and 512 / 8 = 64.
    EXPECT_EQ(HMAC::resultLength(HMAC::Algorithm::SHA224), 28U);
    EXPECT_EQ(HMAC::resultLength(HMAC::Algorithm::SHA512), 64U);
}

// Separates two cases that are easy to confuse: an empty input has a code like other inputs, while
// malformed text has none.
TEST(HMAC, EmptyKeyAndMessageAreValidButNonUTF8TextGivesNothing) {
    // HMAC-SHA256 with an empty key over an empty message.
    EXPECT_EQ(hexOf(HMAC::authenticate(std::vector<std::uint8_t>{}, std::vector<std::uint8_t>{},
                                       HMAC::Algorithm::SHA256)),
              "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad");
    // C3 opens a two-byte sequence whose second byte is absent, so the text is cut off in the
    // middle of a character.
    EXPECT_FALSE(HMAC::authenticate(std::string_view("\xC3"), std::string_view("k"), HMAC::Algorithm::SHA256));
    // FF occurs nowhere in UTF-8. The message is given as bytes, so only the key can be the cause.
    EXPECT_FALSE(HMAC::authenticate(bytesOf("m"), std::string_view("\xFF"), HMAC::Algorithm::SHA256));
    // The reverse case: the key is given as bytes and the message text is the malformed part.
    EXPECT_FALSE(HMAC::authenticate(std::string_view("\xFF"), bytesOf("k"), HMAC::Algorithm::SHA256));
}
