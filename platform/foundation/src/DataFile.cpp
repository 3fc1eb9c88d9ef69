/*
 * Reads whole files into Data and writes Data out through POSIX descriptors, turning failures of
 * the calls into exceptions built from the access kind, the path and the error code. The URL forms
 * only pass their path on. A write goes either through writeFileAtomically or through a plain
 * open, write and close, and both ways meet at the end, where a newly made file is recorded with
 * FileManager.
 */
#include "platform/foundation/DataFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "FileErrors.hpp"
#include "platform/foundation/AtomicFile.hpp"
#include "platform/foundation/FileManager.hpp"

namespace platform {
using fileerrors::Access;

Data dataContentsOfFile(std::string_view path) {
    std::string p(path);
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw fileerrors::fromPosix(Access::read, path, errno);
    struct stat st {};
    // Opening a directory read-only succeeds, so it is caught here and reported as EISDIR.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        throw fileerrors::fromPosix(Access::read, path, EISDIR);
    }
    std::vector<std::uint8_t> bytes;
    // The size is only a hint for the reservation: st starts zeroed in case fstat fails, and the
    // loop reads to end of file whatever size was reported.
    bytes.reserve(st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0);
    std::uint8_t buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // errno is saved first because close may overwrite it.
            int e = errno;
            ::close(fd);
            throw fileerrors::fromPosix(Access::read, path, e);
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    ::close(fd);
    return Data(std::move(bytes));
}

Data dataContentsOf(const URL& url) { return dataContentsOfFile(url.path()); }

void writeDataToFile(const Data& data, std::string_view path, DataWritingOptions options) {
    std::filesystem::path p{std::string(path)};
    std::error_code exists;
    // Must be asked before writing, since afterwards the file exists either way. The error_code
    // form reports a failed lookup as false instead of throwing.
    bool existed = std::filesystem::exists(p, exists);
    if (options.withoutOverwriting && existed) throw fileerrors::fromPosix(Access::write, path, EEXIST);
    if (options.atomic) {
        if (auto ec = writeFileAtomically(p, std::span(data.data(), data.size()))) {
            throw fileerrors::fromPosix(Access::write, path, ec.value());
        }
    } else {
        // O_EXCL makes the open itself fail if the file has appeared since the check above.
        int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (options.withoutOverwriting ? O_EXCL : 0);
        // The mode 0600 applies only when the file is created; an existing one keeps its
        // permissions.
        int fd = ::open(p.c_str(), flags, 0600);
        if (fd < 0) throw fileerrors::fromPosix(Access::write, path, errno);
        const std::uint8_t* bytes = data.data();
        std::size_t left = data.size();
        while (left > 0) {
            ssize_t n = ::write(fd, bytes, left);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                int e = errno;
                ::close(fd);
                throw fileerrors::fromPosix(Access::write, path, e);
            }
            // write may take fewer bytes than asked, so the loop goes on from where it stopped.
            bytes += n;
            left -= static_cast<std::size_t>(n);
        }
        // Some write errors surface only at close, so its result counts as part of the write.
        if (::close(fd) != 0) throw fileerrors::fromPosix(Access::write, path, errno);
    }
    if (!existed) FileManager::recordCreation(p);
}

void writeData(const Data& data, const URL& url, DataWritingOptions options) {
    writeDataToFile(data, url.path(), options);
}

}  // namespace platform
