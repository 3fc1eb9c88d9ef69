#pragma once
// Strings joined in one allocation.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The parts one after the other in one string, allocated once. (g++ 12's
// optimiser warns falsely on `"text" + std::string` and on inserting a C
// string at the front when libstdc++'s headers come precompiled: this is the
// form the optimised build compiles cleanly.)
template <typename... Parts>
std::string concatenated(const Parts&... parts) {
    std::string out;
    out.reserve((std::string_view(parts).size() + ... + std::size_t{0}));
    (out.append(std::string_view(parts)), ...);
    return out;
}

}  // namespace platform
