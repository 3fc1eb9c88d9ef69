/*
 * Checks hex formatting of byte data and the random-byte helpers, both with the normal source and
 * with one that fails. The failing source is installed process-wide by a scoped object, so it must
 * be gone before another test draws random bytes.
 */
#include <gtest/gtest.h>

#include "Cryptalis/DataExtensions.hpp"
#include "Cryptalis/Error.hpp"
#include "RandomSource.hpp"

namespace {

/// Makes the random source fail with a status for the test's lifetime.
class FailingRandomSource {
public:
    // Installing returns the source in force until now, which is kept so that the destructor can
    // put it back even when an assertion leaves the test early.
    FailingRandomSource()
        : previous_(cryptalis::detail::replaceRandomFill([](std::uint8_t*, std::size_t) { return -25291; })) {}
    ~FailingRandomSource() { cryptalis::detail::replaceRandomFill(previous_); }

private:
    cryptalis::detail::RandomFill previous_;
};

}  // namespace

TEST(DataExtensions, HexStringIsTwoLowerCaseDigitsPerByte) {
    EXPECT_EQ((platform::Data{0x00, 0x0F, 0xA0, 0xFF}.hexString()), "000fa0ff");
    EXPECT_EQ(platform::Data().hexString(), "");
}

TEST(DataExtensions, RandomBytes) {
    EXPECT_EQ(cryptalis::randomData(0).size(), 0U);
    EXPECT_EQ(cryptalis::randomData(1000).size(), 1000U);
    const auto a = cryptalis::randomIV();
    const auto b = cryptalis::randomIV();
    EXPECT_EQ(a.size(), 16U);
    EXPECT_EQ(b.size(), 16U);
    // Two independent 16-byte draws agree with a chance of 1 in 2^128, so equality means the
    // source repeats itself.
    EXPECT_NE(a, b);
}

TEST(DataExtensions, AFailingRandomSourceThrowsItsStatus) {
    FailingRandomSource failing;
    try {
        cryptalis::randomData(8);
        FAIL() << "no error thrown";
    } catch (const cryptalis::Error& error) {
        EXPECT_EQ(error.code(), cryptalis::Error::Code::cannotGenerateRandomValue);
        EXPECT_EQ(error.status(), -25291);
        EXPECT_EQ(error.description(), "Cannot generate random value: -25291");
    }
    EXPECT_THROW(cryptalis::randomIV(), cryptalis::Error);
    EXPECT_NO_THROW(cryptalis::randomData(0));  // nothing to draw
}
