#include <gtest/gtest.h>

#include <set>

#include "Cryptalis/ObfuscatedSymbol.hpp"

using cryptalis::ObfuscatedSymbol;

TEST(ObfuscatedSymbol, EverySymbolStandsForADistinctPrintableCharacter) {
    std::set<char> seen;
    for (std::size_t i = 0; i < cryptalis::obfuscatedSymbolCount; ++i) {
        const char c = cryptalis::character(static_cast<ObfuscatedSymbol>(i));
        EXPECT_GE(c, 0x20);
        EXPECT_LE(c, 0x7E);
        seen.insert(c);
    }
    // The set drops duplicates, so it reaches the symbol count only if no two symbols share a
    // character.
    EXPECT_EQ(seen.size(), cryptalis::obfuscatedSymbolCount);
}

TEST(ObfuscatedSymbol, BuildsTheTextSymbolBySymbol) {
    EXPECT_EQ(cryptalis::stringFromObfuscatedSymbols({}), "");
    const std::vector<ObfuscatedSymbol> symbols{ObfuscatedSymbol::s10, ObfuscatedSymbol::s94, ObfuscatedSymbol::s0,
                                                ObfuscatedSymbol::s10};
    const auto text = cryptalis::stringFromObfuscatedSymbols(symbols);
    ASSERT_EQ(text.size(), symbols.size());
    for (std::size_t k = 0; k < symbols.size(); ++k) EXPECT_EQ(text[k], cryptalis::character(symbols[k]));
    EXPECT_EQ(text[0], text[3]);
}
