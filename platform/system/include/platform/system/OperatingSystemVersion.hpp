#pragma once
// The running system's version (ProcessInfo's operatingSystemVersion and the
// availability checks). It is the device profile's system version, which
// tests and the host set; code that branches on the version asks here.
//
//   if (platform::system::isOperatingSystemAtLeast(14, 3)) { ... }
#include <string>
#include <string_view>

namespace platform::system {

/// Whether the system is at least major.minor (a missing minor counts as 0).
bool isOperatingSystemAtLeast(int major, int minor = 0);
/// The version text, for example "17.4".
std::string operatingSystemVersion();
/// Changes the device profile's system version.
void setOperatingSystemVersion(std::string_view version);

}  // namespace platform::system
