#include "Cryptalis/ObfuscatedSymbol.hpp"

#include <array>

namespace cryptalis {

namespace {

// One printable ASCII character per symbol, in symbol order. Constant data:
// texts already coded with it depend on it never changing.
constexpr std::array<char, obfuscatedSymbolCount> kTable = {
    '4', '"', 't', 'T', 'E', 'c', 'J', ':', 'F', 'k', 'M', '}',
    ')', 'u', '$', 'x', 'W', 'f', 'G', '3', '|', '{', '0', 'Z',
    'i', 'd', '9', 'L', 'p', '?', 'U', 'N', '2', 'y', '1', 'V',
    'S', '=', '>', 'X', '%', '&', '+', 'B', 'h', '~', 'l', ' ',
    'O', '*', '_', '.', 'D', 'C', '5', 'j', '<', 'b', '-', 'R',
    'e', ',', '\'', 'P', 'o', 'a', 'q', 'w', '7', '`', 'm', 'Q',
    '\\', '6', '/', 'A', 'z', 'g', '@', 'K', 'Y', '^', '[', '8',
    ']', 'n', ';', 'r', 's', '!', '(', 'v', 'I', '#', 'H',
};

}  // namespace

char character(ObfuscatedSymbol symbol) noexcept {
    const auto index = static_cast<std::size_t>(symbol);
    return index < kTable.size() ? kTable[index] : '\0';
}

std::string stringFromObfuscatedSymbols(std::span<const ObfuscatedSymbol> symbols) {
    std::string text;
    text.reserve(symbols.size());
    for (const auto symbol : symbols) text.push_back(character(symbol));
    return text;
}

}  // namespace cryptalis
