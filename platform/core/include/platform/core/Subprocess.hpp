#pragma once
// Runs a program found on the PATH, never through a shell: each argument
// reaches it as it is.
//
//   auto wav = runCapturingOutput({"espeak-ng", "--stdout", "--stdin"}, text);
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// Runs `argv` with `input` on its standard input (its standard error goes
/// to /dev/null); its standard output, or nothing when it cannot be started
/// or ends in failure.
std::optional<std::string> runCapturingOutput(const std::vector<std::string>& argv, std::string_view input = {});

}  // namespace platform
