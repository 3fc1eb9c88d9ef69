/*
 * Checks how printf-style templates are expanded into text from typed arguments. Exact output is
 * pinned first for well-formed templates, then for templates that don't match their arguments,
 * then for a locale's decimal and grouping marks. The calls share no state, so each expectation
 * stands alone.
 */
#include <gtest/gtest.h>

#include "platform/foundation/StringFormat.hpp"

using platform::Locale;
using platform::stringWithFormat;

namespace {

TEST(StringFormat, ConversionsTheSystemUses) {
    EXPECT_EQ(stringWithFormat("%@ has %d calls", "Ann", 3), "Ann has 3 calls");
    EXPECT_EQ(stringWithFormat("%ld|%lld|%d", 3000000000L, -5LL, 7), "3000000000|-5|7");
    // The low 32 bits are read as signed: 3000000000 - 4294967296 = -1294967296.
    EXPECT_EQ(stringWithFormat("%d", 3000000000LL), "-1294967296");  // %d takes 32 bits
    EXPECT_EQ(stringWithFormat("%s!", std::string("hi")), "hi!");
    // hh keeps the low byte, so 0x1AB prints as ab.
    EXPECT_EQ(stringWithFormat("%02hhx%02X", 0x1AB, 10), "ab0A");
    // 2.5 and 2.25 are exact ties in binary and round to the even digit, giving 2 and 2.2.
    EXPECT_EQ(stringWithFormat("%.0f|%.2f|%5.1f", 2.5, 3.14159, 2.25), "2|3.14|  2.2");
    EXPECT_EQ(stringWithFormat("100%%"), "100%");
    EXPECT_EQ(stringWithFormat("%2$@ %1$@", "world", "hello"), "hello world");
    EXPECT_EQ(stringWithFormat("%@ %@ %@", 1.5, 2.0, true), "1.5 2 1");
    EXPECT_EQ(stringWithFormat("%-4d|%04d|%+d", 7, 7, 7), "7   |0007|+7");
    EXPECT_EQ(stringWithFormat("%c%C", 65, 0x263A), "A\xE2\x98\xBA");
    EXPECT_EQ(stringWithFormat("%*d", 5, 42), "   42");
}

TEST(StringFormat, RemoteFormatTextsAreSafe) {
    EXPECT_EQ(stringWithFormat("%@ and %@", "one"), "one and ");
    // Missing arguments expand to nothing; the four spaces between the conversions remain.
    EXPECT_EQ(stringWithFormat("%d %s %f %@ %x"), "    ");
    EXPECT_EQ(stringWithFormat("%5$@|%1$@", "a"), "|a");
    // %n yields no text and the letters around it close up.
    EXPECT_EQ(stringWithFormat("a%nb", 1), "ab");
    EXPECT_EQ(stringWithFormat("50%"), "50%");
    EXPECT_EQ(stringWithFormat("%y %k", 1), "%y %k");
    // Widths and precisions are capped, so a hostile text cannot make us allocate without bound.
    EXPECT_EQ(stringWithFormat("%999999999d", 1).size(), 1024U);
    EXPECT_LE(stringWithFormat("%.999999999f", 1.0).size(), 1030U);
    EXPECT_LE(stringWithFormat("%*d", 2000000000, 1).size(), 1024U);
    EXPECT_EQ(stringWithFormat("%d", "12"), "12");
}

TEST(StringFormat, LocaleSeparators) {
    Locale de("de_DE");
    EXPECT_EQ(stringWithFormat(de, "%.2f", 1234.5), "1234,50");
    EXPECT_EQ(stringWithFormat(de, "%'d", 1234567), "1.234.567");
    EXPECT_EQ(stringWithFormat(Locale("en_US"), "%'.1f", 1234567.25), "1,234,567.2");
    EXPECT_EQ(stringWithFormat("%.2f", 1234.5), "1234.50");
}

}  // namespace
