// Locked JSON file storage: creation, truncation, the advisory lock across
// processes (fork) and threads, release on errors, and bad content.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Tinglet/FileStorage.hpp"
#include "platform/foundation/DecodingError.hpp"

namespace tinglet {
namespace {

namespace fs = std::filesystem;

// The stored value of these tests. It encodes as one object with the key "values", so Box{{1}}
// becomes {"values":[1]}, the text the tests compare byte for byte.
struct Box {
    std::vector<int> values;
    void encode(platform::Encoder& encoder) const {
        auto c = encoder.container();
        c.encode("values", values);
    }
    static Box decode(platform::Decoder& decoder) { return Box{decoder.container().decode<std::vector<int>>("values")}; }
};

// Reads the raw bytes without going through the storage or its lock, so a test sees what is really
// on disk. A file that cannot be opened gives an empty string.
std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class FileStorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time apart. Process ids
        // can be reused, so a directory left by an earlier run is removed before a new one is
        // created.
        dir = fs::temp_directory_path() / ("tinglet-fs-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = dir / "store.json";
    }
    void TearDown() override { fs::remove_all(dir); }

    // Gives nullopt for an empty file, and throws if the content cannot be decoded or if a
    // non-blocking access finds the lock taken.
    std::optional<Box> read(bool blocking = true) {
        return storage().withExclusiveAccess(blocking, [](MutexFileHandler<Box>& h) { return h.read(); });
    }
    void write(const Box& box) {
        storage().withExclusiveAccess(true, [&](MutexFileHandler<Box>& h) { h.write(box); });
    }
    // Builds a new storage from the current `path` on each call. Accesses thus share only the file
    // and its lock, and a test may change `path` before its first access.
    FileStorage<Box> storage() const { return FileStorage<Box>::live(path.string()); }

    fs::path dir;
    fs::path path;
};

TEST_F(FileStorageTest, FirstAccessCreatesAnEmptyOwnerOnlyFileThatReadsAsNothing) {
    // The read itself creates the file. Zero bytes count as no value, not as broken JSON.
    EXPECT_FALSE(read());
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(fs::file_size(path), 0u);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type bits from st_mode and leaves the permissions: read and write
    // for the owner, nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(FileStorageTest, AShorterWriteLeavesExactlyTheNewJSON) {
    // This text is 33 bytes long and the next one 14; if the old length were kept, 19 stale bytes
    // would follow the new JSON.
    write(Box{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}});
    write(Box{{1}});
    EXPECT_EQ(contents(path), R"({"values":[1]})");
    EXPECT_EQ(read()->values, std::vector<int>{1});
}

TEST_F(FileStorageTest, MissingDirectoryCannotBeOpened) {
    path = dir / "missing" / "store.json";
    try {
        read();
        FAIL() << "opened";
    } catch (const LockedFile::Error& error) {
        // 2 is ENOENT: opening creates the file but not its missing parent directory.
        EXPECT_EQ(error.errorNumber(), 2);
        EXPECT_EQ(error.localizedDescription(), "Cannot open file. Errno: 2");
    }
}

TEST_F(FileStorageTest, CorruptOrWhitespaceContentThrowsAndStaysUnchanged) {
    // Blank text, JSON cut short, and an array where an object is expected. Blank text is not
    // treated like an empty file: it has bytes, so it is decoded and throws.
    for (const std::string& text : {std::string("  \n"), std::string("{\"values\": [1,"), std::string("[]")}) {
        { std::ofstream(path, std::ios::binary | std::ios::trunc) << text; }
        EXPECT_THROW(read(), platform::DecodingError) << text;
        EXPECT_EQ(contents(path), text);
    }
}

TEST_F(FileStorageTest, AThrowingBodyReleasesTheLock) {
    // The lambda names its return type because a body that only throws would otherwise be deduced
    // as void.
    EXPECT_THROW(storage().withExclusiveAccess(true, [](MutexFileHandler<Box>&) -> int { throw std::runtime_error("x"); }),
                 std::runtime_error);
    // A non-blocking access would throw if the lock were still held, whereas a blocking one would
    // hang the test.
    EXPECT_NO_THROW(read(false));
}

TEST_F(FileStorageTest, AnotherProcessHoldingTheLockMakesANonBlockingAccessWouldBlock) {
    // Two pipes, one for each direction: the child reports on `ready` that it holds the lock, and
    // the parent tells it on `release` to let go.
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must leave through _exit: returning from here would run the rest of the test
    // program a second time, including TearDown, which deletes the directory the parent still
    // uses.
    if (child == 0) {
        // The child takes the lock, says so, and keeps it until told.
        int status = 1;
        try {
            LockedFile file(path.string(), true);
            file.write(platform::Data::fromString(R"({"values":[9]})"));
            char byte = 1;
            (void)!::write(ready[1], &byte, 1);
            (void)!::read(release[0], &byte, 1);
            // Reached only if locking and writing did not throw; otherwise the child exits with 1,
            // which the parent checks at the end. The lock is released when `file` leaves the try
            // block.
            status = 0;
        } catch (...) {
        }
        ::_exit(status);
    }
    char byte = 0;
    // Waits for the child's byte, so the lock is known to be held before the parent tries it.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);

    try {
        read(false);
        ADD_FAILURE() << "took a lock another process holds";
    } catch (const LockedFile::LockingError& error) {
        EXPECT_EQ(error, LockedFile::LockingError::wouldBlock());
        EXPECT_EQ(error.localizedDescription(), "The file is locked and the LOCK_NB flag was selected");
    }

    // A blocking access waits until the other process lets go.
    std::atomic<bool> got{false};
    // Waits on a second thread, because this one must still send the release byte. Getting {9}
    // also shows that the waiter sees what the child wrote under the lock.
    std::thread waiter([&] {
        auto value = read(true);
        got = value && value->values == std::vector<int>{9};
    });
    ::usleep(50 * 1000);
    // The child still holds the lock, so a slow start of the thread cannot make this check fail.
    EXPECT_FALSE(got.load());
    (void)!::write(release[1], &byte, 1);
    waiter.join();
    EXPECT_TRUE(got.load());

    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
}

TEST_F(FileStorageTest, TwoAccessesInOneProcessExcludeEachOther) {
    // The lock excludes separate opens of the file even within one process. The inner access has
    // to be non-blocking: a blocking one would wait for the outer access, which cannot end before
    // the inner returns.
    storage().withExclusiveAccess(true, [&](MutexFileHandler<Box>&) {
        EXPECT_THROW(read(false), LockedFile::LockingError);
    });
    EXPECT_NO_THROW(read(false));
}

TEST_F(FileStorageTest, AWriteReplacesTheFileAndKeepsItLocked) {
    write(Box{{1}});
    const auto before = fs::status(path).permissions();
    storage().withExclusiveAccess(true, [&](MutexFileHandler<Box>& h) {
        struct stat old {};
        // A failed ASSERT here returns only from the lambda; the checks after the access still
        // run.
        ASSERT_EQ(::stat(path.c_str(), &old), 0);
        h.write(Box{{1, 2}});
        struct stat now {};
        ASSERT_EQ(::stat(path.c_str(), &now), 0);
        EXPECT_NE(now.st_ino, old.st_ino);  // a new file took the name, whole
        // The new file is locked by this access: another one still waits.
        EXPECT_THROW(read(false), LockedFile::LockingError);
        // The same handler reads the new file after the replacement, not the one it first opened.
        EXPECT_EQ(h.read()->values, (std::vector<int>{1, 2}));
    });
    EXPECT_EQ(read(false)->values, (std::vector<int>{1, 2}));
    EXPECT_EQ(fs::status(path).permissions(), before);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// Writing the bytes the file holds leaves that very file in place (its
// stamp: a replacement would be a new file, made while the old one is still
// open, so another inode); a write of the same length but other bytes, or
// of another length, still replaces it.
TEST_F(FileStorageTest, AWriteOfTheHeldBytesLeavesTheFileAsItIs) {
    // Takes the stamp in an access of its own, which has ended before the next write asks for the
    // lock.
    const auto stampNow = [&] {
        return storage().withExclusiveAccess(true, [](MutexFileHandler<Box>& h) { return h.file->stamp(); });
    };
    write(Box{{1, 2}});
    const auto held = stampNow();
    write(Box{{1, 2}});
    // Compares the whole stamp, whereas the checks after real changes compare only the inode.
    EXPECT_EQ(stampNow(), held);
    EXPECT_EQ(contents(path), R"({"values":[1,2]})");

    write(Box{{1, 3}});  // the same length, other bytes
    const auto replaced = stampNow();
    EXPECT_NE(replaced.inode, held.inode);
    EXPECT_EQ(read()->values, (std::vector<int>{1, 3}));
    write(Box{{1, 3, 4}});
    EXPECT_NE(stampNow().inode, replaced.inode);
    EXPECT_EQ(read()->values, (std::vector<int>{1, 3, 4}));
}

// The errors are built directly, without a file; the descriptor and the operation appear in the
// text as given.
TEST(LockingError, Descriptions) {
    EXPECT_EQ(LockedFile::LockingError::invalidFileDescriptor(-1).localizedDescription(), "Invalid file descriptor: -1");
    EXPECT_EQ(LockedFile::LockingError::invalidOperation(6).localizedDescription(), "Invalid operation: 6");
    EXPECT_EQ(LockedFile::LockingError::unknown().localizedDescription(), "Unknown error");
    EXPECT_EQ(LockedFile::LockingError::kernelOutOfMemory().localizedDescription(),
              "The kernel ran out of memory for allocating lock records");
}

}  // namespace
}  // namespace tinglet
