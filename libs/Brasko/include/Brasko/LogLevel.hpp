#pragma once
// The levels a Logger can be set to, in declaration order (info comes before
// debug). Levels are compared for equality only.
namespace brasko {

enum class LogLevel { info, debug, error };

}  // namespace brasko
