#pragma once
// The library's internal diagnostic lines. They carry a level and go to the
// console sink only when diagnostics are switched on (off by default, as in
// the delivered configuration).
#include <string>

namespace tinglet::detail {

enum class LogLevel { debug, info, error };

void log(LogLevel level, const std::string& text);

}  // namespace tinglet::detail
