/*
 * Holds the process-wide signing settings, whose default key is decoded from a hex string fixed at
 * build time. Reads and writes go through one resettable setting that is created on first use with
 * the defaults function as its fallback.
 */
#include "Cryptalis/SigningSettings.hpp"

#include <string_view>

#include "platform/core/ResettableSetting.hpp"

#ifndef QUORVO_QUILLET_KEY_HEX
#define QUORVO_QUILLET_KEY_HEX ""
#endif

namespace cryptalis {

namespace {

/// The build setting arrives hex-encoded so that any characters survive.
std::string fromHex(std::string_view hex) {
    const auto value = [](char c) {
        // Setting bit 0x20 folds upper case to lower, so A and a both give 10.
        return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    };
    std::string text;
    text.reserve(hex.size() / 2);
    // Digits are taken in pairs, 4a giving 4 * 16 + 10 = 74; an odd last digit is dropped.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        text.push_back(static_cast<char>(value(hex[i]) * 16 + value(hex[i + 1])));
    }
    return text;
}

platform::ResettableSetting<SigningSettings>& setting() {
    static platform::ResettableSetting<SigningSettings> value("cryptalis.SigningSettings", &SigningSettings::defaults);
    return value;
}

}  // namespace

SigningSettings SigningSettings::defaults() {
    return SigningSettings{fromHex(QUORVO_QUILLET_KEY_HEX)};
}

SigningSettings SigningSettings::current() { return setting().current(); }

void SigningSettings::setCurrent(SigningSettings settings) { setting().set(std::move(settings)); }

}  // namespace cryptalis
