#pragma once
// A system permission's answer as the device keeps it between launches of
// the app: a small JSON file in the container's Library,
// {"authorization": NAME}. The container goes with a reinstall, and the
// answer with it, as on a phone.
#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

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

/// Forgets the answer kept for KIND in the current container (a reset: the
/// device erased).
void forgetKeptPermission(std::string_view kind);

/// Logs, under `log`, a kept answer that is none of the permission's own.
void reportUnknownKeptPermission(std::string_view name, std::string_view log);

/// A permission's answers and the names they are kept under.
template <class Status, std::size_t N>
using KeptNames = std::array<std::pair<Status, std::string_view>, N>;

/// The answer kept in `file`: none when nothing is kept, or when what is kept
/// does not read as one of `names` (logged), so that the user is asked again.
template <class Status, std::size_t N>
std::optional<Status> readKeptStatus(const std::filesystem::path& file, const KeptNames<Status, N>& names,
                                     std::string_view log) {
    const auto kept = readKeptPermission(file, log);
    if (!kept) return std::nullopt;
    for (const auto& [status, name] : names) {
        if (*kept == name) return status;
    }
    reportUnknownKeptPermission(*kept, log);
    return std::nullopt;
}

/// Keeps `status` in `file` under its name in `names`.
template <class Status, std::size_t N>
void keepStatus(const std::filesystem::path& file, Status status, const KeptNames<Status, N>& names,
                std::string_view log) {
    for (const auto& [known, name] : names) {
        if (known == status) keepPermission(file, name, log);
    }
}

}  // namespace platform
