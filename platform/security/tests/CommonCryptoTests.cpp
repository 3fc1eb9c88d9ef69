/*
 * Tests AES in CBC mode through CCCrypt, and the random byte source. The key, IV and block of a
 * published vector serve the cipher tests, which check exact bytes without padding, a round trip
 * with it, and the status given for bad input. Output sizes are checked through the moved count
 * that each call reports.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/security/CommonCrypto.hpp"
#include "platform/security/SecRandom.hpp"

using namespace platform::security;

namespace {

// Reads two digits at a time. A single digit left at the end is ignored, so "abc" gives the one
// byte ab.
std::vector<std::uint8_t> hex(const std::string& text) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    }
    return out;
}

// SP 800-38A F.2.5, CBC-AES256, first block.
const auto kKey = hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
const auto kIV = hex("000102030405060708090a0b0c0d0e0f");
// One AES block of 16 bytes; kCipher is what it becomes under kKey and kIV.
const auto kPlain = hex("6bc1bee22e409f96e93d7e117393172a");
const auto kCipher = hex("f58c4c04d6e5f1ba779eabfb5f7bfbd6");

TEST(CCCrypt, MatchesThePublishedVectorWithoutPadding) {
    // Without padding the output is exactly as long as the input.
    std::vector<std::uint8_t> out(16);
    std::size_t moved = 0;
    ASSERT_EQ(CCCrypt(kCCEncrypt, kCCAlgorithmAES, 0, kKey.data(), kKey.size(), kIV.data(), kPlain.data(),
                      kPlain.size(), out.data(), out.size(), &moved),
              kCCSuccess);
    EXPECT_EQ(moved, 16u);
    EXPECT_EQ(out, kCipher);
    ASSERT_EQ(CCCrypt(kCCDecrypt, kCCAlgorithmAES, 0, kKey.data(), kKey.size(), kIV.data(), kCipher.data(),
                      kCipher.size(), out.data(), out.size(), &moved),
              kCCSuccess);
    EXPECT_EQ(out, kPlain);
}

TEST(CCCrypt, PaddingAsksForABiggerBufferThenRoundTrips) {
    // The text already fills two blocks, and PKCS#7 padding always adds at least one byte, so a
    // whole block is added: 32 + 16 = 48.
    std::string plain = "thirty-two bytes of plain text!!";
    std::vector<std::uint8_t> out(plain.size());
    std::size_t moved = 0;
    EXPECT_EQ(CCCrypt(kCCEncrypt, kCCAlgorithmAES, kCCOptionPKCS7Padding, kKey.data(), 32, kIV.data(),
                      plain.data(), plain.size(), out.data(), out.size(), &moved),
              kCCBufferTooSmall);
    // The call that fails still reports the size it needs, and the resize below relies on that.
    EXPECT_EQ(moved, 48u);
    out.resize(moved);
    ASSERT_EQ(CCCrypt(kCCEncrypt, kCCAlgorithmAES, kCCOptionPKCS7Padding, kKey.data(), 32, kIV.data(),
                      plain.data(), plain.size(), out.data(), out.size(), &moved),
              kCCSuccess);
    EXPECT_EQ(moved, 48u);

    // Sized for the padded length, although only 32 bytes of text come back.
    std::vector<std::uint8_t> back(out.size());
    ASSERT_EQ(CCCrypt(kCCDecrypt, kCCAlgorithmAES, kCCOptionPKCS7Padding, kKey.data(), 32, kIV.data(),
                      out.data(), out.size(), back.data(), back.size(), &moved),
              kCCSuccess);
    // Only the first moved bytes are plain text; the rest of the buffer is left out of the
    // comparison.
    EXPECT_EQ(std::string(back.begin(), back.begin() + static_cast<long>(moved)), plain);
}

TEST(CCCrypt, BadInputIsAStatusNeverACrash) {
    // Larger than any output below could need, so a short buffer cannot be the cause of a failure.
    std::vector<std::uint8_t> out(64);
    std::size_t moved = 0;
    // Key of the wrong length.
    EXPECT_EQ(CCCrypt(kCCEncrypt, kCCAlgorithmAES, kCCOptionPKCS7Padding, kKey.data(), 31, kIV.data(),
                      kPlain.data(), kPlain.size(), out.data(), out.size(), &moved),
              kCCParamError);
    // Input that is not whole blocks without padding.
    EXPECT_EQ(CCCrypt(kCCEncrypt, kCCAlgorithmAES, 0, kKey.data(), 32, kIV.data(), kPlain.data(), 15,
                      out.data(), out.size(), &moved),
              kCCAlignmentError);
    // Cipher text whose padding is wrong (decrypting the raw vector).
    EXPECT_EQ(CCCrypt(kCCDecrypt, kCCAlgorithmAES, kCCOptionPKCS7Padding, kKey.data(), 32, kIV.data(),
                      kCipher.data(), kCipher.size(), out.data(), out.size(), &moved),
              kCCDecodeError);
    // Cipher text that is not whole blocks.
    EXPECT_EQ(CCCrypt(kCCDecrypt, kCCAlgorithmAES, kCCOptionPKCS7Padding, kKey.data(), 32, kIV.data(),
                      kCipher.data(), 10, out.data(), out.size(), &moved),
              kCCAlignmentError);
}

TEST(SecRandom, FillsTheRequestedNumberOfBytes) {
    auto a = secureRandomBytes(32);
    auto b = secureRandomBytes(32);
    // Both must hold a value before they are dereferenced below.
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->size(), 32u);
    // Two draws of 32 random bytes match with a chance of 1 in 2^256, so equal ones would mean the
    // buffers were not filled at random.
    EXPECT_NE(*a, *b);
}

}  // namespace
