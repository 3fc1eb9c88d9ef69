#include "platform/foundation/AtomicFile.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

// Flushes replaced files and their directories to disk on a thread of its
// own, so that a writer does not wait for the disk. Each batch is the files
// handed over (descriptors of their own) and the set of their directories:
// a directory changed by many replacements is flushed once.
class DiskFlusher {
public:
    static DiskFlusher& shared() {
        // Never destroyed: a file may still be replaced while the program's
        // static objects are destroyed. At exit the thread flushes what it
        // was handed and stops; a file replaced after that is flushed by its
        // writer, as is one of a child process.
        static DiskFlusher* flusher = [] {
            auto* made = new DiskFlusher;
            std::atexit([] { shared().stop(); });
            return made;
        }();
        return *flusher;
    }

    // Takes `fd` (closed once flushed; none when negative) and the directory
    // holding it.
    void add(int fd, std::string directory) {
        // A forked child never takes the lock: another thread of the parent
        // may have held it at the fork, and the child's copy stays held.
        if (owner_ != ::getpid()) return flushNow(fd, directory);
        std::unique_lock lock(mutex_);
        if (stopping_) {
            lock.unlock();
            flushNow(fd, directory);
            return;
        }
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        // A backlog (a disk far slower than the writers) is not allowed to
        // grow: the writer then waits for the flushes as it always did.
        idle_.wait(lock, [&] { return files_.size() < kMaxQueued; });
        if (stopping_) {
            // The program began to end while this writer waited: the thread
            // may already have flushed its last batch and stopped.
            lock.unlock();
            flushNow(fd, directory);
            return;
        }
        files_.push_back(fd);
        directories_.insert(std::move(directory));
        ++queued_;
        wake_.notify_one();
    }

    void flushAll() {
        if (owner_ != ::getpid()) return;  // a child flushes as it writes
        std::unique_lock lock(mutex_);
        const auto target = queued_;
        idle_.wait(lock, [&] { return flushed_ >= target; });
    }

private:
    static constexpr std::size_t kMaxQueued = 256;

    // Flushes the file (closing it; none when negative), then its directory.
    static void flushNow(int fd, const std::string& directory) {
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
        const int dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd >= 0) {
            ::fsync(dirFd);
            ::close(dirFd);
        }
    }

    void stop() {
        if (owner_ != ::getpid()) return;  // a child's copy has no thread
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable()) thread_.join();
    }

    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stopping_ || !files_.empty(); });
            if (files_.empty()) return;  // stopping, and all flushed
            auto files = std::move(files_);
            auto directories = std::move(directories_);
            files_.clear();
            directories_.clear();
            const auto batchEnd = queued_;
            idle_.notify_all();
            lock.unlock();
            for (int fd : files) {
                if (fd < 0) continue;  // a directory alone
                ::fsync(fd);
                ::close(fd);
            }
            for (const auto& directory : directories) flushNow(-1, directory);
            lock.lock();
            flushed_ = batchEnd;
            idle_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::vector<int> files_;
    std::set<std::string> directories_;
    unsigned long long queued_ = 0;
    unsigned long long flushed_ = 0;
    bool stopping_ = false;
    const pid_t owner_ = ::getpid();
    std::thread thread_;
};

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
    // Contents that replace others reach the disk before they take the name:
    // renamed first, a power loss before the flush could leave an empty file
    // where the old contents were. A new file has nothing to lose, so its
    // flush is the flusher's.
    struct stat existing {};
    const bool replacing = ::stat(path.c_str(), &existing) == 0 && existing.st_size > 0;
    if (replacing && ::fdatasync(fd) != 0) return fail(lastError());
    if (::rename(pattern.c_str(), path.c_str()) != 0) return fail(lastError());
    if (replacing) {
        // Only the new name in its directory is left to flush.
        if (!locked) ::close(fd);
        DiskFlusher::shared().add(-1, directory.string());
    } else {
        // A locked file's flusher gets a descriptor of its own open file (a
        // duplicate would share the lock and hold it until flushed), opened
        // through this one.
        const int flushFd =
            locked ? ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC) : fd;
        if (flushFd >= 0) {
            DiskFlusher::shared().add(flushFd, directory.string());
        } else {
            // No descriptor of its own: the file is flushed here, the new
            // name in its directory by the flusher as usual.
            ::fsync(fd);
            DiskFlusher::shared().add(-1, directory.string());
        }
    }
    if (locked) *locked = fd;
    return {};
}

}  // namespace

std::error_code writeFileAtomically(const std::filesystem::path& path,
                                    std::span<const std::uint8_t> bytes, mode_t mode) {
    return replaceFile(path, bytes, mode, nullptr);
}

void flushReplacedFiles() { DiskFlusher::shared().flushAll(); }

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
