#pragma once
// What each setting of the sandbox takes (Sandbox::setting): a setting set
// from outside the sandbox's own code (the host's `sandboxSetting`) is
// checked here first, so that a typing error in its name or a value out of
// its range is refused rather than read as a default.
//
//   if (auto wrong = quorvo::sandbox::checkSetting("recordings.page_size", "-5")) std::cerr << *wrong;
//   // "recordings.page_size takes a whole number from 1 to 1000, not -5"
#include <optional>
#include <string>
#include <string_view>

namespace quorvo::sandbox {

/// Why `value` cannot be the setting `key` (no such setting, or a value out
/// of its range), or nothing when it can.
std::optional<std::string> checkSetting(std::string_view key, std::string_view value);

}  // namespace quorvo::sandbox
