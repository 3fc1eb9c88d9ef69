#pragma once
// The hardware model identifier of the device ("iPhone14,2"), from the
// machine field of the kernel's system-name record: every byte that is not
// zero, in order (zero bytes are skipped, not taken as the end).
#include <array>
#include <string>

namespace nimbl {

std::string deviceModelIdentifier();
/// The same rule over a given machine field.
std::string deviceModelIdentifier(const std::array<char, 256>& machine);

}  // namespace nimbl
