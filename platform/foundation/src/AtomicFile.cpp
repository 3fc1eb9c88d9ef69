#include "platform/foundation/AtomicFile.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace platform {
namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

std::error_code writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return lastError();
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return {};
}

// Writes the temporary file and renames it over `path`; with `locked` the
// new file is locked before it takes the name and stays open in *locked.
std::error_code replaceFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, mode_t mode,
                            int* locked) {
    std::filesystem::path directory = path.parent_path();
    if (directory.empty()) directory = ".";
    std::string name = ".";
    name += path.filename().string();
    name += ".tmp-XXXXXX";
    std::string pattern = (directory / name).string();
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return lastError();
    auto fail = [&](std::error_code ec) {
        ::close(fd);
        ::unlink(pattern.c_str());
        return ec;
    };
    if (::fchmod(fd, mode) != 0) return fail(lastError());
    // Nobody else knows the file yet: the lock is taken at once.
    if (locked && ::flock(fd, LOCK_EX) != 0) return fail(lastError());
    if (auto ec = writeAll(fd, bytes.data(), bytes.size())) return fail(ec);
    if (::fsync(fd) != 0) return fail(lastError());
    if (!locked && ::close(fd) != 0) {
        auto ec = lastError();
        ::unlink(pattern.c_str());
        return ec;
    }
    if (::rename(pattern.c_str(), path.c_str()) != 0) {
        auto ec = lastError();
        if (locked) ::close(fd);
        ::unlink(pattern.c_str());
        return ec;
    }
    int dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    if (locked) *locked = fd;
    return {};
}

}  // namespace

std::error_code writeFileAtomically(const std::filesystem::path& path,
                                    std::span<const std::uint8_t> bytes, mode_t mode) {
    return replaceFile(path, bytes, mode, nullptr);
}

std::error_code replaceFileLocked(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                  int& descriptor, mode_t mode) {
    return replaceFile(path, bytes, mode, &descriptor);
}

std::error_code writeFileAtomically(const std::filesystem::path& path, std::string_view text,
                                    mode_t mode) {
    return writeFileAtomically(
        path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), mode);
}

}  // namespace platform
