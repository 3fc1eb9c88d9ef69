#pragma once
// A system permission's answer as the device keeps it between launches of
// the app: a small JSON file in the container's Library,
// {"authorization": NAME}. The container goes with a reinstall, and the
// answer with it, as on a phone.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

/// Library/KIND/authorization.json in the current container (empty without
/// a container).
std::filesystem::path keptPermissionFile(std::string_view kind);

/// The kept answer's name: none when nothing is kept, or when the file does
/// not read as one (logged under `log`), so that the user is asked again
/// rather than assumed to have agreed.
std::optional<std::string> readKeptPermission(const std::filesystem::path& file, std::string_view log);

/// Keeps `name` in `file`, replacing what was there; a failure is logged
/// under `log` (the answer then holds for this launch only).
void keepPermission(const std::filesystem::path& file, std::string_view name, std::string_view log);

}  // namespace platform
