#pragma once
// The kernel's named values (sysctlbyname). "hw.machine" is the profile's
// model identifier; "hw.model" (the board) and "kern.osversion" (the system
// build) have defaults that tests may change or remove. Any other name is
// unknown: the call answers -1 with errno ENOENT, as the kernel does.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform::system {

/// With `oldp` null, stores the value's size (with its terminating zero) in
/// `*oldlenp`. Otherwise copies the value into `oldp` when `*oldlenp` is
/// large enough (-1, ENOMEM when not). Answers 0 on success, -1 on failure.
int sysctlbyname(std::string_view name, void* oldp, std::size_t* oldlenp);

/// Sets a value (text, stored with a terminating zero), or removes the name
/// so that reading it fails. A reset restores the defaults.
void setSysctlValue(std::string_view name, std::optional<std::string> value);

inline constexpr std::string_view kDefaultHardwareModel = "D73AP";
inline constexpr std::string_view kDefaultOSBuild = "21E219";

}  // namespace platform::system
