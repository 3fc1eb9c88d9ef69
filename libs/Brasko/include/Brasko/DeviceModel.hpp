#pragma once
// The current device's hardware model identifier and its named model.
#include <string>

#include "Brasko/PlatformName.hpp"

namespace brasko {

/// The machine field of the system's identification record (uname), every
/// non-zero byte in order: "iPhone14,5" on one phone model.
std::string modelIdentifier();
/// The named model of `modelIdentifier()`.
PlatformName platformName();

}  // namespace brasko
