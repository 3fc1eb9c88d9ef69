#pragma once
// The kernel's system-name record (uname): fixed-size, zero-terminated
// fields. The machine field is the profile's model identifier (on a
// simulator profile, the host processor name the profile gives).
#include <array>

namespace platform::system {

struct UtsName {
    static constexpr std::size_t fieldSize = 256;
    std::array<char, fieldSize> sysname{};
    std::array<char, fieldSize> nodename{};
    std::array<char, fieldSize> release{};
    std::array<char, fieldSize> version{};
    std::array<char, fieldSize> machine{};
};

/// Fills the record; answers 0. Longer values are cut to fit.
int uname(UtsName& record);

}  // namespace platform::system
