/*
 * Keeps small named values for a file, in an extended attribute where possible and otherwise in a
 * side file in the same parent folder. Reads and writes try the attribute first, unless the
 * process-wide switch forces side files. Since side files are tied to an item by name alone,
 * whoever deletes or renames the item must call forget or move afterwards.
 */
#include "FileAttributeStore.hpp"

#include <sys/xattr.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <iterator>

namespace platform::fileattr {
namespace {

constexpr std::array<std::string_view, 2> kNames{"creationDate", "excludedFromBackup"};

std::atomic<bool> preferSideFiles{false};

std::string xattrName(std::string_view name) { return "user.quorvo." + std::string(name); }

std::filesystem::path sidePath(const std::filesystem::path& path, std::string_view name) {
    // Normalizing first gives different spellings of a path one side file. A trailing slash leaves
    // no file name, so it is dropped: "/a/b/" with "creationDate" gives
    // "/a/.quorvo-attributes/b.creationDate".
    auto p = path.lexically_normal();
    if (!p.has_filename()) p = p.parent_path();
    return p.parent_path() / sideFolderName / (p.filename().string() + "." + std::string(name));
}

}  // namespace

std::optional<std::string> get(const std::filesystem::path& path, std::string_view name) {
    std::array<char, 256> buffer{};
    ssize_t n = preferSideFiles ? -1 : ::getxattr(path.c_str(), xattrName(name).c_str(), buffer.data(), buffer.size());
    // Zero is a stored empty value, not a missing one; only a negative result goes on to the side
    // file.
    if (n >= 0) return std::string(buffer.data(), static_cast<std::size_t>(n));
    std::ifstream in(sidePath(path, name), std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool set(const std::filesystem::path& path, std::string_view name, std::string_view value) {
    if (!preferSideFiles) {
        if (::setxattr(path.c_str(), xattrName(name).c_str(), value.data(), value.size(), 0) == 0) return true;
        // Only these two errors lead to the side file; others, such as a missing file, are
        // reported as failure.
        if (errno != ENOTSUP && errno != EPERM) return false;
    }
    auto side = sidePath(path, name);
    std::error_code ec;
    std::filesystem::create_directories(side.parent_path(), ec);
    std::ofstream out(side, std::ios::binary | std::ios::trunc);
    out << value;
    return static_cast<bool>(out);
}

void forget(const std::filesystem::path& path) {
    std::error_code ec;
    for (auto name : kNames) std::filesystem::remove(sidePath(path, name), ec);
}

void move(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code ec;
    for (auto name : kNames) {
        auto source = sidePath(from, name);
        // Items without a side file are skipped, so no attribute folder is created for them at the
        // target.
        if (!std::filesystem::exists(source, ec)) continue;
        auto target = sidePath(to, name);
        std::filesystem::create_directories(target.parent_path(), ec);
        std::filesystem::rename(source, target, ec);
    }
}

void setPreferSideFiles(bool prefer) { preferSideFiles = prefer; }

}  // namespace platform::fileattr
