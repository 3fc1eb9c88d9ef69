/*
 * Carries out file operations inside and outside the app's container and reports most failures as
 * fileerrors values. Standard folders are all derived from the container root, which
 * prepareContainer sets up and clears of leftovers at the start of a run. Creation date,
 * protection key and backup exclusion are not part of the file data, so they go through fileattr;
 * creating, moving and removing items therefore also updates that store, after the file operation
 * has succeeded. Directory listings hide the store's side folder, and the recursive enumerator
 * inherits this because it is built on them.
 */
#include "platform/foundation/FileManager.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/core.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "FileAttributeStore.hpp"
#include "FileErrors.hpp"
#include "platform/core/DeviceProfile.hpp"
#include "platform/core/WorldPaths.hpp"

namespace platform {
namespace fs = std::filesystem;
using fileerrors::Access;

namespace {

constexpr std::string_view kCreationDate = "creationDate";
constexpr std::string_view kExcludedFromBackup = "excludedFromBackup";
constexpr std::string_view kProtection = "protectionKey";

fs::path directoryPath(SearchPathDirectory directory) {
    fs::path root = FileManager::containerRoot();
    switch (directory) {
        case SearchPathDirectory::documentDirectory: return root / "Documents";
        case SearchPathDirectory::libraryDirectory: return root / "Library";
        case SearchPathDirectory::cachesDirectory: return root / "Library" / "Caches";
        case SearchPathDirectory::applicationSupportDirectory: return root / "Library" / "Application Support";
    }
    // Reached only for a directory value without a case above.
    return root;
}

std::optional<Date> storedCreationDate(const fs::path& path) {
    auto text = fileattr::get(path, kCreationDate);
    if (!text) return std::nullopt;
    char* end = nullptr;
    double seconds = std::strtod(text->c_str(), &end);
    // Text that does not begin with a number counts as no stored date, so callers use their
    // fallback.
    if (end == text->c_str()) return std::nullopt;
    return Date::withTimeIntervalSinceReferenceDate(seconds);
}

void storeCreationDate(const fs::path& path, Date date) {
    // Seventeen significant digits are enough for a double to be read back exactly. The result of
    // set is ignored, so a file system that refuses the attribute does not make the file operation
    // fail.
    fileattr::set(path, kCreationDate, fmt::format("{:.17g}", date.timeIntervalSinceReferenceDate()));
}

Date fromTimespec(const timespec& ts) {
    return Date::withTimeIntervalSince1970(static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9);
}

bool isAttributeFolder(const fs::path& p) { return p.filename() == fileattr::sideFolderName; }

}  // namespace

std::shared_ptr<FileManager> FileManager::defaultManager() {
    // A static local is initialized once, even when several threads make the first call together.
    static auto manager = std::make_shared<FileManager>();
    return manager;
}

fs::path FileManager::containerRoot() { return worldPaths().containerRoot; }

void FileManager::prepareContainer() {
    fs::path root = containerRoot();
    // With an empty root the paths below would be relative, and the folders would be created, and
    // leftovers deleted, in the current working directory.
    if (root.empty()) return;
    std::error_code ec;
    for (auto d : {SearchPathDirectory::documentDirectory, SearchPathDirectory::cachesDirectory,
                   SearchPathDirectory::applicationSupportDirectory}) {
        fs::create_directories(directoryPath(d), ec);
    }
    fs::create_directories(root / "tmp", ec);
    // What an earlier run left behind (a kill leaves what it was writing):
    // the app's temporary folder starts empty, as the system purges it
    // while the app does not run (a download's "CFNetworkDownload_*.tmp"
    // among them), and the defaults' own temporary files
    // (".<suite>.json.tmp-*", made and renamed by every write) go.
    std::vector<fs::path> leftOver;
    // Paths are collected first and deleted later, because removing entries during a directory
    // iteration leaves it unspecified whether the iterator still sees them. A folder that cannot
    // be opened yields the end iterator, so the loop is skipped.
    for (auto it = fs::directory_iterator(root / "tmp", ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        leftOver.push_back(it->path());
    }
    ec.clear();
    for (auto it = fs::directory_iterator(root / "Library" / "Preferences", ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        const auto name = it->path().filename().string();
        if (name.starts_with('.') && name.find(".json.tmp-") != std::string::npos) leftOver.push_back(it->path());
    }
    for (const auto& path : leftOver) {
        // One item that cannot be deleted must not stop the others from being cleared.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
}

std::vector<URL> FileManager::urls(SearchPathDirectory directory) const {
    return {URL::fileURL(directoryPath(directory).string(), true)};
}

URL FileManager::url(SearchPathDirectory directory, bool create) const {
    fs::path p = directoryPath(directory);
    // Does nothing to a folder that already exists, so its creation date stays; a failure is
    // thrown to the caller.
    if (create) createDirectory(p.string(), true);
    return URL::fileURL(p.string(), true);
}

// Ends with a slash, unlike homeDirectory, so a file name can be appended directly.
std::string FileManager::temporaryDirectory() { return (containerRoot() / "tmp").string() + "/"; }

std::string FileManager::homeDirectory() { return containerRoot().string(); }

std::optional<URL> FileManager::containerURL(std::string_view group) const {
    auto groups = readDeviceProfile([](const DeviceProfile& p) { return p.appGroups; });
    // The group becomes a single folder name below "AppGroups". Empty names, "." and "..", and
    // names with a slash would lead to another folder, so they are refused even if the device
    // profile lists them.
    if (group.empty() || group.find('/') != std::string_view::npos || group == "." || group == ".." ||
        std::find(groups.begin(), groups.end(), group) == groups.end()) {
        return std::nullopt;
    }
    fs::path p = containerRoot() / "AppGroups" / std::string(group);
    std::error_code ec;
    fs::create_directories(p, ec);
    return URL::fileURL(p.string(), true);
}

bool FileManager::fileExists(std::string_view path) const {
    bool isDirectory = false;
    return fileExists(path, isDirectory);
}

bool FileManager::fileExists(std::string_view path, bool& isDirectory) const {
    struct stat st {};
    // Follows symbolic links, so a dangling link does not exist here, although removeItem and
    // moveItem still find it. isDirectory is left untouched when the result is false.
    if (::stat(std::string(path).c_str(), &st) != 0) return false;
    isDirectory = S_ISDIR(st.st_mode);
    return true;
}

void FileManager::createDirectory(std::string_view path, bool withIntermediateDirectories,
                                  std::optional<std::string> protectionKey) const {
    fs::path p{std::string(path)};
    std::error_code ec;
    std::vector<fs::path> created;
    if (withIntermediateDirectories) {
        // Notes the missing levels before they are created, since afterwards new and old folders
        // look alike. If only "/a" exists, "/a/b/c" records "/a/b/c" and then "/a/b". The break
        // ends the walk at a root, which is its own parent.
        for (fs::path q = p; !q.empty() && !fs::exists(q, ec); q = q.parent_path()) {
            created.push_back(q);
            if (q == q.parent_path()) break;
        }
        fs::create_directories(p, ec);
        // Something other than a directory at the path must not pass as success.
        if (!ec && !fs::is_directory(p, ec)) ec = std::make_error_code(std::errc::file_exists);
    } else if (!fs::create_directory(p, ec) && !ec) {
        ec = std::make_error_code(std::errc::file_exists);
    } else {
        created.push_back(p);
    }
    if (ec) throw fileerrors::fromPosix(Access::write, path, ec.value());
    // Only folders made by this call are stamped, so existing parents keep their dates and
    // protection keys.
    for (const auto& c : created) {
        storeCreationDate(c, Date::now());
        if (protectionKey) fileattr::set(c, kProtection, *protectionKey);
    }
}

bool FileManager::createFile(std::string_view path, const Data& contents,
                             std::optional<std::string> protectionKey) const {
    fs::path p{std::string(path)};
    // Truncates an existing file. Mode 0600 gives access to the owner alone, but takes effect only
    // when the file is newly created.
    int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const std::uint8_t* data = contents.data();
    std::size_t left = contents.size();
    bool ok = true;
    // write may accept fewer bytes than asked or be interrupted by a signal, so the loop goes on
    // from where it stopped. A result of zero counts as failure, which keeps the loop from
    // spinning.
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    // close comes first in the expression so that the descriptor is released even after a failed
    // write; an error from close also makes the result false.
    ok = ::close(fd) == 0 && ok;
    if (ok) {
        storeCreationDate(p, Date::now());
        if (protectionKey) fileattr::set(p, kProtection, *protectionKey);
    }
    return ok;
}

void FileManager::removeItem(std::string_view path) const {
    fs::path p{std::string(path)};
    std::error_code ec;
    // Looks at the link itself, so a dangling symbolic link can still be removed.
    if (!fs::exists(fs::symlink_status(p, ec))) {
        throw fileerrors::fromPosix(Access::remove, path, ENOENT);
    }
    fs::remove_all(p, ec);
    if (ec) throw fileerrors::fromPosix(Access::remove, path, ec.value());
    fileattr::forget(p);
}

void FileManager::copyItem(std::string_view from, std::string_view to) const {
    fs::path source{std::string(from)}, target{std::string(to)};
    std::error_code ec;
    if (!fs::exists(source, ec)) throw fileerrors::fromPosix(Access::read, from, ENOENT);
    if (fs::exists(target, ec)) throw fileerrors::fromPosix(Access::write, to, EEXIST);
    fs::copy(source, target, fs::copy_options::recursive, ec);
    if (ec) throw fileerrors::fromPosix(Access::write, to, ec.value());
    // The copy counts as a new item, so it is dated now and not with the source's creation date.
    storeCreationDate(target, Date::now());
}

void FileManager::moveItem(std::string_view from, std::string_view to) const {
    fs::path source{std::string(from)}, target{std::string(to)};
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(source, ec))) throw fileerrors::fromPosix(Access::remove, from, ENOENT);
    // rename would silently replace an existing file, so an occupied target is refused beforehand,
    // even if only a dangling link is there.
    if (fs::exists(fs::symlink_status(target, ec))) throw fileerrors::fromPosix(Access::write, to, EEXIST);
    fs::rename(source, target, ec);
    if (ec) throw fileerrors::fromPosix(Access::write, to, ec.value());
    fileattr::move(source, target);
}

std::vector<std::string> FileManager::contentsOfDirectory(std::string_view path) const {
    fs::path p{std::string(path)};
    std::error_code ec;
    fs::directory_iterator it(p, ec);
    if (ec) throw fileerrors::fromPosix(Access::read, path, ec.value());
    std::vector<std::string> names;
    for (const auto& entry : it) {
        if (!isAttributeFolder(entry.path())) names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no defined order; sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<URL> FileManager::contentsOfDirectory(const URL& url, bool skipsHiddenFiles) const {
    fs::path base{url.path()};
    std::vector<URL> out;
    for (const auto& name : contentsOfDirectory(url.path())) {
        if (skipsHiddenFiles && !name.empty() && name.front() == '.') continue;
        std::error_code ec;
        bool directory = fs::is_directory(base / name, ec);
        out.push_back(URL::fileURL((base / name).string(), directory));
    }
    return out;
}

// Returns paths relative to the given folder, each folder before its contents: "a", then "a/b". A
// std::function is used because the lambda has to call itself.
std::vector<std::string> FileManager::enumerator(std::string_view path) const {
    fs::path base{std::string(path)};
    std::vector<std::string> out;
    std::function<void(const fs::path&)> walk = [&](const fs::path& relative) {
        std::vector<std::string> names;
        try {
            names = contentsOfDirectory((base / relative).string());
        } catch (const Error&) {
            // A folder that cannot be listed adds nothing and the walk goes on; for the starting
            // folder the result is empty.
            return;
        }
        for (const auto& name : names) {
            fs::path item = relative / name;
            out.push_back(item.string());
            std::error_code ec;
            // Links to directories are listed but not entered, since a link to a parent would make
            // the walk endless.
            if (fs::is_directory(base / item, ec) && !fs::is_symlink(base / item, ec)) walk(item);
        }
    };
    walk({});
    return out;
}

FileAttributes FileManager::attributesOfItem(std::string_view path) const {
    fs::path p{std::string(path)};
    struct stat st {};
    // Describes a symbolic link itself, not its target.
    if (::lstat(p.c_str(), &st) != 0) throw fileerrors::fromPosix(Access::read, path, errno);
    FileAttributes a;
    a.type = S_ISDIR(st.st_mode)   ? FileAttributes::Type::directory
             : S_ISREG(st.st_mode) ? FileAttributes::Type::regular
             : S_ISLNK(st.st_mode) ? FileAttributes::Type::symbolicLink
                                   : FileAttributes::Type::other;
    a.size = static_cast<std::uint64_t>(st.st_size);
    a.modificationDate = fromTimespec(st.st_mtim);
    // Files that never had a creation date stored show their modification date.
    a.creationDate = storedCreationDate(p).value_or(a.modificationDate);
    a.protectionKey = fileattr::get(p, kProtection);
    return a;
}

void FileManager::setAttributes(std::optional<Date> creationDate, std::optional<Date> modificationDate,
                                std::string_view path) const {
    fs::path p{std::string(path)};
    std::error_code ec;
    if (!fs::exists(p, ec)) throw fileerrors::fromPosix(Access::write, path, ENOENT);
    if (creationDate) storeCreationDate(p, *creationDate);
    if (modificationDate) {
        double unix = modificationDate->timeIntervalSince1970();
        timespec times[2];
        times[0].tv_sec = 0;
        // UTIME_OMIT leaves the access time as it is, and tv_sec is then ignored.
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_sec = static_cast<time_t>(unix);
        times[1].tv_nsec = static_cast<long>((unix - static_cast<double>(times[1].tv_sec)) * 1e9);
        if (::utimensat(AT_FDCWD, p.c_str(), times, 0) != 0) {
            throw fileerrors::fromPosix(Access::write, path, errno);
        }
    }
}

bool FileManager::isExcludedFromBackup(std::string_view path) const {
    // A missing attribute compares unequal to "1", so files are included in backups by default.
    return fileattr::get(fs::path(std::string(path)), kExcludedFromBackup) == "1";
}

void FileManager::setExcludedFromBackup(bool excluded, std::string_view path) const {
    fs::path p{std::string(path)};
    std::error_code ec;
    if (!fs::exists(p, ec)) throw fileerrors::fromPosix(Access::write, path, ENOENT);
    fileattr::set(p, kExcludedFromBackup, excluded ? "1" : "0");
}

void FileManager::recordCreation(const fs::path& path) {
    // Writes only if no readable date is stored, so repeated calls keep the first one.
    if (!storedCreationDate(path)) storeCreationDate(path, Date::now());
}

}  // namespace platform
