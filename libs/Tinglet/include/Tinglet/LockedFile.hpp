#pragma once
// A file held open under an exclusive advisory lock (flock) for as long as
// the object lives: opened read-write, created with mode 0600 when missing.
// Every LockedFile opens its own descriptor, so two of them exclude each
// other whether they live in one process or in two. Destroying it closes the
// descriptor, which releases the lock.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/foundation/Data.hpp"
#include "platform/foundation/Error.hpp"

namespace tinglet {

class LockedFile {
public:
    /// Why the lock could not be taken. Thrown as it is (not wrapped), so
    /// that callers can test for wouldBlock.
    class LockingError : public platform::Error {
    public:
        enum class Kind { invalidFileDescriptor, invalidOperation, unknown, kernelOutOfMemory, wouldBlock };

        static LockingError invalidFileDescriptor(std::int32_t descriptor);
        static LockingError invalidOperation(std::int32_t operation);
        static LockingError unknown();
        static LockingError kernelOutOfMemory();
        static LockingError wouldBlock();

        Kind kind() const noexcept { return kind_; }
        /// The descriptor or the operation code of the first two kinds.
        std::int32_t payload() const noexcept { return payload_; }
        std::string localizedDescription() const override;
        std::string description() const override;

        friend bool operator==(const LockingError& a, const LockingError& b) noexcept {
            return a.kind_ == b.kind_ && a.payload_ == b.payload_;
        }

    private:
        LockingError(Kind kind, std::int32_t payload);
        Kind kind_;
        std::int32_t payload_;
    };

    /// The file could not be opened: "Cannot open file. Errno: <n>".
    class Error : public platform::Error {
    public:
        enum class Kind { cannotOpenFile };
        static Error cannotOpenFile(std::int32_t errorNumber);
        Kind kind() const noexcept { return Kind::cannotOpenFile; }
        std::int32_t errorNumber() const noexcept { return errno_; }
        std::string localizedDescription() const override;
        std::string description() const override { return localizedDescription(); }

    private:
        explicit Error(std::int32_t errorNumber);
        std::int32_t errno_;
    };

    /// Opens (creating) and locks the file; waits for the lock when
    /// `blocking`, else fails at once with LockingError::wouldBlock.
    LockedFile(const std::string& path, bool blocking);
    ~LockedFile();
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

    /// Every byte from the start of the file. Throws platform::Error (POSIX
    /// domain) when reading fails.
    platform::Data readData();
    /// Replaces the whole content: the bytes go to a new file that is locked
    /// and then renamed over the name, so a reader, or a restart after the
    /// process died mid-write, sees the old content or the new, never a mix.
    /// This object then holds the new file (and its lock). A file that
    /// already holds exactly these bytes is left as it is (same file, same
    /// stamp).
    void write(const platform::Data& data);

    /// What tells one content of the file from another without reading it:
    /// the file itself (device and inode), its length and the time of its
    /// last change. Any write by anyone moves the length or the time, except
    /// a rewrite of the same length within one tick of the file system's
    /// clock; callers that rely on it check the bytes they care about too.
    struct Stamp {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::uint64_t size = 0;
        std::int64_t modifiedSeconds = 0;
        std::int64_t modifiedNanoseconds = 0;
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };
    /// Throws platform::Error (POSIX domain) when the file cannot be examined.
    Stamp stamp() const;
    /// For tests of what callers do when a file cannot be examined: while
    /// set, every stamp() calls the hook first, and what it throws is thrown.
    /// Returns the hook it replaces; set it only while no file is in use.
    using StampHook = void (*)();
    static StampHook setStampHookForTesting(StampHook hook) noexcept;
    /// Up to `length` bytes from `offset`, fewer where the file ends.
    std::string readAt(std::uint64_t offset, std::size_t length) const;
    /// Writes the bytes at `offset`, growing the file where they pass its
    /// end; nothing after them is cut.
    void writeAt(std::uint64_t offset, std::string_view bytes);
    /// Cuts (or extends with zeros) the file to `size` bytes.
    void truncate(std::uint64_t size);

    int descriptor() const noexcept { return fd_; }

private:
    // Whether the file's whole content is `bytes`.
    bool holds(std::string_view bytes) const;

    std::string path_;
    int fd_ = -1;
};

}  // namespace tinglet
