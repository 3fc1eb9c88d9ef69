#include "Cryptalis/SigningSettings.hpp"

#include <mutex>
#include <string_view>

#include "platform/core/ResetHooks.hpp"

#ifndef QUORVO_QUILLET_KEY_HEX
#define QUORVO_QUILLET_KEY_HEX ""
#endif

namespace cryptalis {

namespace {

/// The build setting arrives hex-encoded so that any characters survive.
std::string fromHex(std::string_view hex) {
    const auto value = [](char c) {
        return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    };
    std::string text;
    text.reserve(hex.size() / 2);
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        text.push_back(static_cast<char>(value(hex[i]) * 16 + value(hex[i + 1])));
    }
    return text;
}

struct State {
    std::mutex mutex;
    SigningSettings settings = SigningSettings::defaults();

    State() {
        platform::registerResetHook("cryptalis.SigningSettings", [this] {
            std::lock_guard lock(mutex);
            settings = SigningSettings::defaults();
        });
    }
};

State& state() {
    static State s;
    return s;
}

}  // namespace

SigningSettings SigningSettings::defaults() {
    return SigningSettings{fromHex(QUORVO_QUILLET_KEY_HEX)};
}

SigningSettings SigningSettings::current() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.settings;
}

void SigningSettings::setCurrent(SigningSettings settings) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.settings = std::move(settings);
}

}  // namespace cryptalis
