/*
 * Keeps one file open under an exclusive flock() for the life of a LockedFile, so that cooperating
 * processes take turns on it. The constructor gets the lock and the destructor gives it up by
 * closing fd_, the descriptor that the methods in between work through. Content can be swapped
 * whole with write(), which puts a new file under the path and moves fd_ to it, or changed in
 * place with writeAt() and truncate(). System call failures come out as exceptions, with separate
 * types for opening, locking and later I/O.
 */
#include "Tinglet/LockedFile.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <span>

#include "platform/foundation/AtomicFile.hpp"

namespace tinglet {
namespace {

constexpr const char* lockingDomain = "Tinglet.LockedFile.LockingError";

// One hook for the whole process, shared by all LockedFile objects; null means that stamp() calls
// nothing.
std::atomic<LockedFile::StampHook> stampHook{nullptr};

// Taking the number as an argument means errno is read before strerror() or a string allocation
// can change it.
platform::Error posixError(int number) {
    return platform::Error("NSPOSIXErrorDomain", number,
                           {{std::string(platform::NSLocalizedDescriptionKey), std::string(std::strerror(number))}});
}

}  // namespace

// refreshWhat() runs in the body, once kind_ and payload_ hold the values that
// localizedDescription() reads.
LockedFile::LockingError::LockingError(Kind kind, std::int32_t payload)
    : platform::Error(lockingDomain, static_cast<long>(kind)), kind_(kind), payload_(payload) {
    refreshWhat();
}

LockedFile::LockingError LockedFile::LockingError::invalidFileDescriptor(std::int32_t d) {
    return LockingError(Kind::invalidFileDescriptor, d);
}
LockedFile::LockingError LockedFile::LockingError::invalidOperation(std::int32_t op) {
    return LockingError(Kind::invalidOperation, op);
}
LockedFile::LockingError LockedFile::LockingError::unknown() { return LockingError(Kind::unknown, 0); }
LockedFile::LockingError LockedFile::LockingError::kernelOutOfMemory() {
    return LockingError(Kind::kernelOutOfMemory, 0);
}
LockedFile::LockingError LockedFile::LockingError::wouldBlock() { return LockingError(Kind::wouldBlock, 0); }

std::string LockedFile::LockingError::localizedDescription() const {
    switch (kind_) {
        case Kind::invalidFileDescriptor: return "Invalid file descriptor: " + std::to_string(payload_);
        case Kind::invalidOperation: return "Invalid operation: " + std::to_string(payload_);
        case Kind::unknown: return "Unknown error";
        case Kind::kernelOutOfMemory: return "The kernel ran out of memory for allocating lock records";
        case Kind::wouldBlock: return "The file is locked and the LOCK_NB flag was selected";
    }
    return "Unknown error";
}

std::string LockedFile::LockingError::description() const { return localizedDescription(); }

// The code given to the base is 0 for every errno; the number itself is kept in errno_ and shows
// up in the message.
LockedFile::Error::Error(std::int32_t errorNumber)
    : platform::Error("Tinglet.LockedFile.Error", 0), errno_(errorNumber) {
    refreshWhat();
}

LockedFile::Error LockedFile::Error::cannotOpenFile(std::int32_t errorNumber) { return Error(errorNumber); }

std::string LockedFile::Error::localizedDescription() const {
    return "Cannot open file. Errno: " + std::to_string(errno_);
}

// Loops until the locked file is also the one the path names. With blocking false, a lock held
// elsewhere ends in wouldBlock instead of a wait.
LockedFile::LockedFile(const std::string& path, bool blocking) : path_(path) {
    const int operation = blocking ? LOCK_EX : (LOCK_EX | LOCK_NB);
    for (;;) {
        // O_CLOEXEC matters for the lock too: a descriptor inherited through exec would keep it
        // held after this object closes its own. The mode bits count only when the file is
        // created.
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd_ < 0) throw Error::cannotOpenFile(errno);
        int result;
        // A signal can interrupt a blocking flock(), which is no failure, so the call is repeated.
        do {
            result = ::flock(fd_, operation);
        } while (result != 0 && errno == EINTR);
        if (result != 0) {
            // Saved first because close() may overwrite errno. The descriptor is closed by hand
            // since a constructor that throws never gets its destructor run.
            const int number = errno;
            const int descriptor = fd_;
            ::close(fd_);
            fd_ = -1;
            switch (number) {
                case EBADF: throw LockingError::invalidFileDescriptor(descriptor);
                case EINVAL: throw LockingError::invalidOperation(operation);
                case EWOULDBLOCK: throw LockingError::wouldBlock();
                case ENOLCK: throw LockingError::kernelOutOfMemory();
                default: throw LockingError::unknown();
            }
        }
        // A whole write replaces the file under its name: the lock counts
        // only while the name still refers to the file locked.
        struct stat locked {};
        struct stat named {};
        // Device and inode together identify a file. If another process swapped the file while
        // this one waited, the path gives a different inode, and the loop starts again with the
        // new file.
        if (::fstat(fd_, &locked) == 0 && ::stat(path.c_str(), &named) == 0 && locked.st_dev == named.st_dev &&
            locked.st_ino == named.st_ino) {
            return;
        }
        ::close(fd_);
        fd_ = -1;
    }
}

LockedFile::~LockedFile() {
    if (fd_ >= 0) ::close(fd_);
}

// Reads from the start to the end of the file whatever the current offset, and leaves the offset
// at the end. An empty file gives empty data.
platform::Data LockedFile::readData() {
    if (::lseek(fd_, 0, SEEK_SET) < 0) throw posixError(errno);
    std::string bytes;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw posixError(errno);
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return platform::Data::fromString(bytes);
}

void LockedFile::write(const platform::Data& data) {
    const auto view = data.view();
    // A file that already holds exactly these bytes is left as it is: its
    // replacement would cost a flush to the disk and change nothing a reader
    // reads (the analytics set-up reply comes back the same at every launch).
    if (holds(view)) return;
    // A new file, locked before it takes the name, replaces the old one: a
    // process that dies during the write leaves the old content whole.
    int replaced = -1;
    // On failure this throws before fd_ is touched, so the object still holds the old file and its
    // lock.
    if (const auto ec = platform::replaceFileLocked(
            path_, std::span(reinterpret_cast<const std::uint8_t*>(view.data()), view.size()), replaced,
            S_IRUSR | S_IWUSR)) {
        throw posixError(ec.value());
    }
    // Those waiting on the old file's lock find its name gone and lock the new one.
    ::close(fd_);
    fd_ = replaced;
}

// The size check settles most differences without reading any content.
bool LockedFile::holds(std::string_view bytes) const {
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || static_cast<std::uint64_t>(info.st_size) != bytes.size()) return false;
    // Compared a block at a time; a read that fails answers "no": the file is
    // then written as ever.
    char buffer[16 * 1024];
    std::size_t done = 0;
    while (done < bytes.size()) {
        // pread() leaves the file offset alone. For 40000 bytes the requests are at most 16384,
        // 16384 and 7232 long, and a short read just moves done by less.
        const ssize_t n = ::pread(fd_, buffer, std::min(sizeof buffer, bytes.size() - done), static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        // Zero here means the file ended before the expected length, so it shrank after fstat().
        if (n <= 0 || bytes.compare(done, static_cast<std::size_t>(n), buffer, static_cast<std::size_t>(n)) != 0) return false;
        done += static_cast<std::size_t>(n);
    }
    // Nothing beyond the length looked at (the file did not grow meanwhile).
    return ::pread(fd_, buffer, 1, static_cast<off_t>(done)) == 0;
}

// Hands back the former hook so that a test can put it back afterwards.
LockedFile::StampHook LockedFile::setStampHookForTesting(StampHook hook) noexcept {
    return stampHook.exchange(hook);
}

// Describes the open file, not whatever the path names now. After write() has replaced the file
// the inode differs, while writeAt() and truncate() keep it.
LockedFile::Stamp LockedFile::stamp() const {
    if (const auto hook = stampHook.load(std::memory_order_relaxed)) hook();
    struct stat info {};
    if (::fstat(fd_, &info) != 0) throw posixError(errno);
    return Stamp{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                 static_cast<std::uint64_t>(info.st_size), static_cast<std::int64_t>(info.st_mtim.tv_sec),
                 static_cast<std::int64_t>(info.st_mtim.tv_nsec)};
}

// Returns fewer bytes than asked when the file ends first: with 10 bytes in the file, offset 8 and
// length 4 give 2 bytes, and an offset at or past the end gives an empty string.
std::string LockedFile::readAt(std::uint64_t offset, std::size_t length) const {
    std::string bytes(length, '\0');
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd_, bytes.data() + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw posixError(errno);
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}

// Changes the locked file itself, so unlike write() an interruption can leave only part of the
// bytes in place. pwrite() may accept less than asked, hence the loop.
void LockedFile::writeAt(std::uint64_t offset, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw posixError(errno);
        }
        done += static_cast<std::size_t>(n);
    }
}

// A size above the current one extends the file with zero bytes.
void LockedFile::truncate(std::uint64_t size) {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) throw posixError(errno);
}

}  // namespace tinglet
