#include "PrivateFiles.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

namespace quorvo::sandbox {
namespace {

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path) {
    throw std::runtime_error("sandbox: " + what + " " + path.string() + ": " + std::strerror(errno));
}

int openPrivate(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) fail("cannot write", file);
    // A file that was there keeps its mode through open: set it first.
    if (::fchmod(fd, 0600) != 0) {
        ::close(fd);
        fail("cannot make private", file);
    }
    return fd;
}

}  // namespace

namespace {

// The folders of `directory` that are missing, made 0700 from the outside
// in; folders that were there (the user's home, /tmp) are left as they are.
void createMissingPrivately(const std::filesystem::path& directory) {
    std::error_code ec;
    if (directory.empty() || std::filesystem::is_directory(directory, ec)) return;
    if (directory.has_parent_path() && directory.parent_path() != directory) {
        createMissingPrivately(directory.parent_path());
    }
    if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) fail("cannot create", directory);
    if (::chmod(directory.c_str(), 0700) != 0) fail("cannot make private", directory);
}

}  // namespace

void createPrivateDirectories(const std::filesystem::path& directory) {
    if (directory.empty()) return;
    createMissingPrivately(directory);
    // The folder itself is the sandbox's: private whether it was made now or before.
    if (::chmod(directory.c_str(), 0700) != 0) fail("cannot make private", directory);
}

void makeFilePrivate(const std::filesystem::path& file) {
    if (::chmod(file.c_str(), 0600) != 0) fail("cannot make private", file);
}

std::FILE* openPrivateFile(const std::filesystem::path& file) {
    const int fd = openPrivate(file);
    std::FILE* stream = ::fdopen(fd, "wb");
    if (stream == nullptr) {
        ::close(fd);
        fail("cannot write", file);
    }
    return stream;
}

}  // namespace quorvo::sandbox
