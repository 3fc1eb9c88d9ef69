#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>
#include <vector>

#include "FileAttributeStore.hpp"
#include "platform/core/DeviceProfile.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/foundation/DataFile.hpp"
#include "platform/foundation/AtomicFile.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/testing/World.hpp"

using namespace platform;
namespace fs = std::filesystem;

namespace {

class FileManagerTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        fileattr::setPreferSideFiles(GetParam());
        Date::setNowProvider([this] { return now; });
        FileManager::prepareContainer();
    }
    void TearDown() override {
        Date::setNowProvider(nullptr);
        fileattr::setPreferSideFiles(false);
    }
    std::string documents(const std::string& name = "") const {
        return (world.containerRoot() / "Documents" / name).string();
    }
    long codeOf(const std::function<void()>& f) {
        try {
            f();
        } catch (const Error& e) {
            EXPECT_EQ(e.domain(), NSCocoaErrorDomain);
            return e.code();
        }
        return 0;
    }

    platform::test::World world;
    Date now = Date::withTimeIntervalSinceReferenceDate(1000);
    FileManager files;
};

TEST_P(FileManagerTest, TheContainerDirectories) {
    EXPECT_EQ(files.urls(SearchPathDirectory::documentDirectory).front().path(), documents().substr(0, documents().size() - 1));
    for (auto d : {SearchPathDirectory::documentDirectory, SearchPathDirectory::libraryDirectory,
                   SearchPathDirectory::cachesDirectory, SearchPathDirectory::applicationSupportDirectory}) {
        bool isDirectory = false;
        EXPECT_TRUE(files.fileExists(files.urls(d).front().path(), isDirectory));
        EXPECT_TRUE(isDirectory);
    }
    EXPECT_EQ(files.urls(SearchPathDirectory::applicationSupportDirectory).front().lastPathComponent(),
              "Application Support");
    EXPECT_TRUE(files.fileExists(FileManager::temporaryDirectory()));
}

// A run killed mid-write leaves what it was writing: a download's
// temporary file in tmp, and a defaults write's temporary file beside the
// suite. The next run's container holds none of it, and no later run finds
// any; the suites themselves, the documents and the rest of the library stay.
TEST_P(FileManagerTest, ANewRunStartsWithoutWhatAKilledRunWasWriting) {
    const auto root = world.containerRoot();
    const auto preferences = root / "Library" / "Preferences";
    fs::create_directories(preferences);
    // The killed run: a child writes a suite over and over, and the
    // download's files, until it is killed mid-way.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        std::ofstream(root / "tmp" / "CFNetworkDownload_1234_1.tmp") << "";  // killed 0.26 s into a download
        fs::create_directories(root / "tmp" / "partial-folder");
        for (int round = 0;; ++round) {
            (void)writeFileAtomically(preferences / "app.quorvo.ios.json", std::string(4096, 'x'));
            if (round == 10) (void)::write(ready[1], "r", 1);
        }
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    // And what a kill inside the write itself leaves (the temporary file,
    // never renamed), whether or not this kill came there.
    std::ofstream(preferences / ".app.quorvo.ios.json.tmp-Ab12Cd") << "{";
    std::ofstream(preferences / ".group.app.quorvo.json.tmp-Zz99Yy") << "";
    std::ofstream(preferences / "app.quorvo.other.json") << "{}";
    std::ofstream(preferences / ".hidden-note") << "kept";
    std::ofstream(documents("memo.m4a")) << "audio";

    for (int run = 0; run < 2; ++run) {  // two relaunches after the kill
        FileManager::prepareContainer();
        EXPECT_TRUE(fs::is_empty(root / "tmp")) << run;
        for (const auto& entry : fs::directory_iterator(preferences)) {
            EXPECT_EQ(entry.path().filename().string().find(".json.tmp-"), std::string::npos) << entry.path();
        }
        EXPECT_EQ(fs::file_size(preferences / "app.quorvo.ios.json"), 4096u) << "the suite as last written";
        EXPECT_TRUE(fs::exists(preferences / "app.quorvo.other.json"));
        EXPECT_TRUE(fs::exists(preferences / ".hidden-note"));
        EXPECT_TRUE(fs::exists(documents("memo.m4a")));
    }
}

TEST_P(FileManagerTest, CreationDatesComeFromThePlatformClockAndFollowMoves) {
    ASSERT_TRUE(files.createFile(documents("a.txt"), Data::fromString("hello")));
    now = now.addingTimeInterval(60);
    files.createDirectory(documents("cache/inner"), true);
    now = now.addingTimeInterval(60);
    writeDataToFile(Data::fromString("x"), documents("b.bin"));

    auto a = files.attributesOfItem(documents("a.txt"));
    EXPECT_EQ(a.creationDate, Date::withTimeIntervalSinceReferenceDate(1000));
    EXPECT_EQ(a.size, 5u);
    EXPECT_EQ(a.type, FileAttributes::Type::regular);
    EXPECT_EQ(files.attributesOfItem(documents("cache/inner")).creationDate,
              Date::withTimeIntervalSinceReferenceDate(1060));
    EXPECT_EQ(files.attributesOfItem(documents("b.bin")).creationDate,
              Date::withTimeIntervalSinceReferenceDate(1120));

    files.moveItem(documents("a.txt"), documents("cache/a.txt"));
    EXPECT_EQ(files.attributesOfItem(documents("cache/a.txt")).creationDate,
              Date::withTimeIntervalSinceReferenceDate(1000));

    files.setAttributes(Date::withTimeIntervalSinceReferenceDate(5), std::nullopt, documents("cache/a.txt"));
    EXPECT_EQ(files.attributesOfItem(documents("cache/a.txt")).creationDate,
              Date::withTimeIntervalSinceReferenceDate(5));

    files.setExcludedFromBackup(true, documents("b.bin"));
    EXPECT_TRUE(files.isExcludedFromBackup(documents("b.bin")));
    EXPECT_FALSE(files.isExcludedFromBackup(documents("cache/a.txt")));
}

TEST_P(FileManagerTest, ListingsAreSortedAndHideTheAttributeFolder) {
    for (auto name : {"b", "a", ".hidden"}) files.createFile(documents(name), Data());
    files.createDirectory(documents("dir"), false);
    files.createFile(documents("dir/inner"), Data());
    EXPECT_EQ(files.contentsOfDirectory(documents()),
              (std::vector<std::string>{".hidden", "a", "b", "dir"}));
    auto urls = files.contentsOfDirectory(URL::fileURL(documents(), true), true);
    ASSERT_EQ(urls.size(), 3u);
    EXPECT_EQ(urls[0].lastPathComponent(), "a");
    EXPECT_EQ(files.enumerator(documents()),
              (std::vector<std::string>{".hidden", "a", "b", "dir", "dir/inner"}));
}

TEST_P(FileManagerTest, FailuresCarryThePlatformCodes) {
    EXPECT_EQ(codeOf([&] { files.removeItem(documents("missing")); }), NSFileNoSuchFileError);
    EXPECT_EQ(codeOf([&] { dataContentsOfFile(documents("missing")); }), NSFileReadNoSuchFileError);
    EXPECT_EQ(codeOf([&] { files.contentsOfDirectory(documents("missing")); }), NSFileReadNoSuchFileError);
    EXPECT_EQ(codeOf([&] { files.createDirectory(documents("x/y/z"), false); }), NSFileNoSuchFileError);
    EXPECT_EQ(codeOf([&] { writeDataToFile(Data(), documents("no/such/dir/file")); }), NSFileNoSuchFileError);
    files.createFile(documents("exists"), Data());
    EXPECT_EQ(codeOf([&] { writeDataToFile(Data(), documents("exists"), {false, true}); }),
              NSFileWriteFileExistsError);
    EXPECT_EQ(codeOf([&] { files.createDirectory(documents("exists"), false); }), NSFileWriteFileExistsError);
    EXPECT_EQ(codeOf([&] { files.copyItem(documents("exists"), documents("exists")); }),
              NSFileWriteFileExistsError);

    try {
        dataContentsOfFile(documents("missing"));
    } catch (const Error& e) {
        EXPECT_EQ(e.localizedDescription(), "The file “missing” couldn’t be opened because there is no such file.");
        ASSERT_NE(e.underlyingError(), nullptr);
        EXPECT_EQ(e.underlyingError()->code(), ENOENT);
    }
}

TEST_P(FileManagerTest, WritingAndReadingBytes) {
    writeDataToFile(Data{1, 2, 3}, documents("f"), DataWritingOptions::atomicWrite());
    EXPECT_EQ(dataContentsOfFile(documents("f")), (Data{1, 2, 3}));
    writeData(Data(), URL::fileURL(documents("f")));
    EXPECT_EQ(dataContentsOfFile(documents("f")), Data());
    files.removeItem(documents("f"));
    EXPECT_FALSE(files.fileExists(documents("f")));
}

TEST_P(FileManagerTest, FilesAreCreatedReadableByTheUserOnly) {
    writeDataToFile(Data{1}, documents("atomic"), DataWritingOptions::atomicWrite());
    writeDataToFile(Data{1}, documents("plain"));
    files.createFile(documents("created"), Data{1});
    ASSERT_FALSE(writeFileAtomically(documents("direct"), "x"));
    for (const char* name : {"atomic", "plain", "created", "direct"}) {
        EXPECT_EQ(std::filesystem::status(documents(name)).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
            << name;
    }
}

// A process forked without exec replaces files and flushes them itself,
// whatever the parent's flusher was doing at the fork: its lock may have been
// held then, and the child's copy of it is never let go. Writers keep the
// parent's flusher busy while children are forked; a child that does not end
// is stuck (the bound is a watchdog, generous for a few file writes).
TEST(AtomicFile, AForkedChildReplacesAndFlushesWhateverTheParentsFlusherWasDoing) {
#if defined(__SANITIZE_ADDRESS__)
    // This compiler's AddressSanitizer allocator takes no care of fork: a
    // child forked while another thread allocates can wait for ever on the
    // allocator's lock before it reaches the file. The optimised build runs
    // this test.
    GTEST_SKIP() << "the address sanitizer's allocator is not safe across fork";
#endif
    platform::test::World world;
    // In memory where the system has it: the flushes then cost nothing, and
    // the flusher takes its lock far more often.
    std::string pattern = fs::is_directory("/dev/shm") ? "/dev/shm/quorvo-forks-XXXXXX"
                                                        : (world.containerRoot() / "forks-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    const fs::path written[] = {folder / "a", folder / "b"};
    const fs::path childFile = folder / "child";
    ASSERT_FALSE(writeFileAtomically(childFile, "parent"));  // the parent's flusher runs
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (const auto& path : written) {
        writers.emplace_back([&stop, &path] {
            while (!stop.load()) (void)writeFileAtomically(path, "parent");
        });
    }
    int stuck = 0, failed = 0, round = 0;
    for (; round < 100 && stuck == 0; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const bool ok = !writeFileAtomically(childFile, "child");
            flushReplacedFiles();
            ::_exit(ok ? 0 : 1);
        }
        int status = 0;
        pid_t ended = 0;
        for (int waited = 0; waited < 30'000 && ended == 0; ++waited) {
            ended = ::waitpid(child, &status, WNOHANG);
            if (ended == 0) ::usleep(1'000);
        }
        if (ended == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            ++stuck;
        } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            ++failed;
        }
    }
    stop = true;
    for (auto& writer : writers) writer.join();
    EXPECT_EQ(stuck, 0) << "child " << round << " never ended";
    EXPECT_EQ(failed, 0);
    std::ifstream in(childFile);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "child");
    std::error_code ec;
    fs::remove_all(folder, ec);
}

TEST_P(FileManagerTest, AppGroupsOnlyWhenTheDeviceProfileListsThem) {
    EXPECT_EQ(files.containerURL("group.com.quorvo"), std::nullopt);
    updateDeviceProfile([](DeviceProfile& p) { p.appGroups = {"group.com.quorvo"}; });
    auto url = files.containerURL("group.com.quorvo");
    ASSERT_TRUE(url.has_value());
    EXPECT_TRUE(files.fileExists(url->path()));
    EXPECT_EQ(files.containerURL("../group.com.quorvo"), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(AttributeStores, FileManagerTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "SideFiles" : "ExtendedAttributes"; });

}  // namespace
