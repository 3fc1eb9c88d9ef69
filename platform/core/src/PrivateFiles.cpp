#include "platform/core/PrivateFiles.hpp"

#include <sys/stat.h>

#include <system_error>

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr auto openToOthers = fs::perms::group_all | fs::perms::others_all;

// Whether the entry is a folder or a file that, after the change, still
// grants the group or others anything.
bool staysOpen(const fs::path& path) {
    std::error_code ec;
    const auto status = fs::symlink_status(path, ec);
    if (ec || (!fs::is_directory(status) && !fs::is_regular_file(status))) return false;
    if ((status.permissions() & openToOthers) != fs::perms::none) {
        // A folder or a file (not a link, as checked above): its own mode.
        fs::permissions(path, openToOthers, fs::perm_options::remove, ec);
        return ec || (fs::symlink_status(path, ec).permissions() & openToOthers) != fs::perms::none;
    }
    return false;
}

}  // namespace

unsigned keepNewFilesPrivate() { return static_cast<unsigned>(::umask(077)); }

std::vector<fs::path> makePrivate(const fs::path& root) {
    std::vector<fs::path> open;
    std::error_code ec;
    const auto status = fs::symlink_status(root, ec);
    if (!fs::exists(status)) return open;
    // A folder that is its user's alone keeps others out of all below it, and
    // what this process makes is private (keepNewFilesPrivate): only a root an
    // earlier run left open is walked, once.
    if (fs::is_directory(status) && (status.permissions() & openToOthers) == fs::perms::none) return open;
    if (staysOpen(root)) open.push_back(root);
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (staysOpen(it->path())) open.push_back(it->path());
    }
    return open;
}

}  // namespace platform
