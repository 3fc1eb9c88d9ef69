#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace arbolt::detail {

/// Reads a named kernel value as text (up to its first zero byte, invalid
/// UTF-8 replaced). On failure prints "<errorLog> <return code>" to the
/// console and answers null.
std::optional<std::string> readSysctl(std::string_view name, std::string_view errorLog);

}  // namespace arbolt::detail
