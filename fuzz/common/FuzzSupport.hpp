#pragma once
// Shared by the fuzz targets. A decoder of outside input may refuse it only
// with the project's typed error (platform::Error and its kinds); any other
// exception escapes the target and ends the process, which the fuzzer
// reports as a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "platform/foundation/Data.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/JSONDecoder.hpp"

namespace fuzz {

inline std::string_view text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

inline platform::Data bytes(std::string_view text) {
    return platform::Data(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

/// Runs `step`; a typed refusal is an answer, not a fault.
template <class F>
void refusable(F&& step) {
    try {
        std::forward<F>(step)();
    } catch (const platform::Error&) {
    }
}

/// Decodes `T` from JSON text as a reply is decoded.
template <class T>
void decodeAs(std::string_view json) {
    refusable([&] { (void)platform::JSONDecoder().decode<T>(json); });
}

/// The first byte picks what the rest is fed to (one target covers the
/// several decoders of one module); nothing is picked for empty input.
struct Choice {
    unsigned which = 0;
    std::string_view rest;
    bool valid = false;
};

inline Choice choose(const std::uint8_t* data, std::size_t size, unsigned count) {
    if (size == 0 || count == 0) return {};
    return {static_cast<unsigned>(data[0]) % count, text(data + 1, size - 1), true};
}

}  // namespace fuzz
