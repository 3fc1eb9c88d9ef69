#pragma once
// A library function whose error branch the optimiser moves out of line.
//
// The source is always compiled optimised, whatever the configuration, so
// that checkedDigit's throw lives in a separate cold part (a `.cold` clone in
// `.text.unlikely`). A caller's catch runs only if the linked program's
// unwind tables cover that part; a linker that writes them wrongly makes the
// throw end the process instead. The test that calls it guards the linker
// choice made in the top-level CMakeLists.txt.
#include <stdexcept>

namespace platform::testing {

struct ColdPathError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The value of a decimal digit; throws ColdPathError for any other character.
int checkedDigit(char c);

}  // namespace platform::testing
