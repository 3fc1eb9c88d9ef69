/*
 * Exercises the cipher and digest helpers against fixed vectors, round trips and failing input.
 * Failures are judged by both the empty result and the exact console line, which a capture object
 * collects while the calls run. Small helpers turn hex or plain text into the byte vectors that
 * the calls take.
 */
#include <gtest/gtest.h>

#include <string>

#include "Arbolt_Cryptor/Cryptor.hpp"
#include "platform/core/Console.hpp"

namespace {

// Two digits make one byte, so "6a" gives 6 * 16 + 10 = 106. A trailing odd digit is dropped, and
// other characters are not rejected, so pass hex digits only.
std::vector<std::uint8_t> fromHex(std::string_view hex) {
    std::vector<std::uint8_t> bytes;
    // Setting bit 0x20 folds upper case to lower case, so 'A' and 'a' both give 10.
    const auto value = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(value(hex[i]) * 16 + value(hex[i + 1])));
    }
    return bytes;
}

std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

// The FIPS-197 key 000102...0f is a valid (if unprintable) ASCII text.
const std::string kFipsKey("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f", 16);

}  // namespace

TEST(Cryptor, AES128IsECBWithPKCS7Padding) {
    // FIPS-197 C.1 for the data block, then the full padding block (sixteen 0x10).
    const auto encrypted = arbolt::aes128Encrypted(fromHex("00112233445566778899aabbccddeeff"), kFipsKey);
    ASSERT_TRUE(encrypted);
    EXPECT_EQ(encrypted->bytes(),
              fromHex("69c4e0d86a7b0430d8cdb78070b4c55a954f64f2e4e86e9eee82d20216684899"));
    EXPECT_EQ(arbolt::aes128Decrypted(*encrypted, kFipsKey)->bytes(), fromHex("00112233445566778899aabbccddeeff"));

    // Empty input still yields one whole block of padding, and decrypting it gives empty data
    // rather than no result.
    const auto empty = arbolt::aes128Encrypted(std::vector<std::uint8_t>{}, "0123456789abcdef");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->size(), 16U);
    EXPECT_TRUE(arbolt::aes128Decrypted(*empty, "0123456789abcdef")->isEmpty());
}

TEST(Cryptor, OnlyTheFirstSixteenKeyBytesCountAndBlocksAreIndependent) {
    const auto block = bytes("sixteen byte blk");
    // Three blocks, of which the first and the third are equal and the middle one differs.
    const auto data = bytes("sixteen byte blk" + std::string(16, 'x') + "sixteen byte blk");

    const auto a = arbolt::aes128Encrypted(data, "0123456789abcdef");
    const auto b = arbolt::aes128Encrypted(data, "0123456789abcdef and more");
    ASSERT_TRUE(a);
    EXPECT_EQ(*a, *b);
    // The 48 bytes of input are already whole blocks, so padding adds another 16.
    EXPECT_EQ(a->size(), 64U);
    const auto& c = a->bytes();
    // Compares bytes 0 to 15 with bytes 32 to 47; a mode that chains blocks would make them
    // differ.
    EXPECT_TRUE(std::equal(c.begin(), c.begin() + 16, c.begin() + 32));
    EXPECT_EQ(arbolt::aes128Decrypted(*a, "0123456789abcdef more")->bytes(), data);
}

TEST(Cryptor, FailuresGiveNothingAndOneQuotedConsoleLine) {
    struct Case {
        const char* name;
        std::optional<platform::Data> result;
        const char* line;
    };
    // The capture must exist before the table below, because the calls print while the table is
    // being initialised.
    platform::console::Capture capture;
    // Six bytes of text pad to a single block of 16.
    const auto valid = *arbolt::aes128Encrypted(bytes("secret"), "0123456789abcdef");
    // Braced initialisers run in order, so line i belongs to case i. The first key is 15 bytes,
    // one too few, and the 20-byte input is 4 bytes past a whole block.
    const Case cases[] = {
        {"short key", arbolt::aes128Encrypted(bytes("x"), "fifteen chars!!"),
         "\"Error: Failed to crypt data. Status -4310\""},
        {"short key on decryption", arbolt::aes128Decrypted(valid, "short"),
         "\"Error: Failed to crypt data. Status -4310\""},
        {"not whole blocks", arbolt::aes128Decrypted(std::vector<std::uint8_t>(20, 1), "0123456789abcdef"),
         "\"Error: Failed to crypt data. Status -4303\""},
        {"bad padding", arbolt::aes128Decrypted(valid, "fedcba9876543210"),
         "\"Error: Failed to crypt data. Status -4304\""},
        {"nothing to decrypt", arbolt::aes128Decrypted(std::vector<std::uint8_t>{}, "0123456789abcdef"),
         "\"Error: Failed to crypt data. Status -4304\""},
    };
    const auto lines = capture.texts();
    ASSERT_EQ(lines.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_FALSE(cases[i].result);
        EXPECT_EQ(lines[i], cases[i].line);
    }

    // Dropping the earlier lines lets the check below see the next call's output alone. That key
    // has 16 bytes, so its invalid UTF-8 and not its length is what stops it.
    capture.clear();
    EXPECT_FALSE(arbolt::aes128Encrypted(bytes("x"), "0123456789abcde\xFF"));  // no text, no key
    EXPECT_TRUE(capture.texts().empty());
}

TEST(Cryptor, SHA1IsLowerCaseHexOfTheUTF8Bytes) {
    EXPECT_EQ(arbolt::sha1(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(arbolt::sha1("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // The letter is two bytes in UTF-8, so this digest would change if the text were hashed in
    // another encoding.
    EXPECT_EQ(arbolt::sha1("é"), "bf15be717ac1b080b4f1c456692825891ff5073d");
}
