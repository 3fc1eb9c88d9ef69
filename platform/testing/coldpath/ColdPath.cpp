/*
 * Turns an ASCII digit into its value, '7' into 7, and throws for other characters.
 */
#include "ColdPath.hpp"

#include <string>

namespace platform::testing {

[[gnu::noinline]] int checkedDigit(char c) {
    if (c < '0' || c > '9') [[unlikely]] {
        throw ColdPathError("not a digit: '" + std::string(1, c) + "'");
    }
    return c - '0';
}

}  // namespace platform::testing
