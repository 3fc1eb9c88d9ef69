// The not-backed-up identifier file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "PorterlyTestSupport.hpp"
#include "Porterly/PorterlyError.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/FileManager.hpp"

namespace porterly::test {
namespace {

// Reads the raw bytes from disk without going through the class under test, so a check sees what
// was really written. A file that cannot be opened gives an empty string, not an error.
std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class IdentifierFileTest : public ::testing::Test {
protected:
    PorterlyFileManagerImpl make(PorterlyFileManagerImpl::FolderProvider provider =
                                     PorterlyFileManagerImpl::standardFolderProvider()) {
        return PorterlyFileManagerImpl(FileManagerFacade::live(), &PorterlyFileManagerImpl::readTextFile,
                                       std::move(provider));
    }

    // Must stay above `folder`: members are initialised in declaration order, and that path is
    // built from this world's container root.
    platform::test::World world;
    std::filesystem::path folder = world.containerRoot() / "Library" / "Porterly";
};

TEST_F(IdentifierFileTest, IsCreatedExcludedFromBackupAndRewrittenWhole) {
    auto files = make();
    EXPECT_TRUE(std::filesystem::is_directory(folder));  // made at construction
    EXPECT_EQ(files.notBackuppableIdFilePath(), (folder / "notBackuppableId").string());
    try {
        files.readNotBackuppableId();
        FAIL() << "read a missing file";
    } catch (const Error& error) {
        EXPECT_EQ(error, Error::failedToRetrieveId());
    }

    // The longer value goes first because a write that did not truncate would then leave
    // "SECONDLONGER-VALUE" in the file.
    files.writeNotBackuppableId("FIRST-LONGER-VALUE");
    files.writeNotBackuppableId("SECOND");
    EXPECT_EQ(read(folder / "notBackuppableId"), "SECOND");
    EXPECT_EQ(files.readNotBackuppableId(), "SECOND");
    auto manager = platform::FileManager::defaultManager();
    EXPECT_TRUE(manager->isExcludedFromBackup((folder / "notBackuppableId").string()));
    EXPECT_FALSE(manager->isExcludedFromBackup(folder.string()));

    // Content that is no text reads as a failure, not as garbage.
    std::ofstream(folder / "notBackuppableId", std::ios::binary) << std::string("\xFF\xFE\x00", 3);
    EXPECT_THROW(files.readNotBackuppableId(), Error);
}

TEST_F(IdentifierFileTest, OnlyWellFormedUTF8ReadsAsText) {
    const auto path = folder / "notBackuppableId";
    // No file manager is made in this test, so the folder has to be created by hand; without it
    // the stream below would fail silently.
    std::filesystem::create_directories(folder);
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // next read. Opening it truncates, so nothing of the previous case remains.
    auto write = [&](const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; };
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case refused[] = {
        {"overlong slash", "ID\xC0\xAF"},
        {"overlong three bytes", "\xE0\x80\xAF"},
        {"overlong four bytes", "\xF0\x80\x80\xAF"},
        {"encoded surrogate", "\xED\xA0\x80"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80"},
        {"truncated", "\xE2\x82"},
        {"stray continuation", "\x80"},
    };
    for (const auto& c : refused) {
        write(c.bytes);
        try {
            PorterlyFileManagerImpl::readTextFile(path.string());
            // Unlike FAIL, this does not return from the test, so the remaining cases still run.
            ADD_FAILURE() << c.name << " read as text";
        } catch (const platform::Error& error) {
            EXPECT_EQ(error.code(), 264) << c.name;
        }
    }
    // The literal is split after the byte order mark because a hex escape takes in all hex digits
    // that follow, and "caf" consists of them. The mark is absent from the expected text; the rest
    // must come back byte for byte.
    write("\xEF\xBB\xBF" "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xBF\xBD");
    EXPECT_EQ(PorterlyFileManagerImpl::readTextFile(path.string()), "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xBF\xBD");
}

TEST_F(IdentifierFileTest, AFailingFolderProviderIsLoggedAtConstructionAndThrownLater) {
    auto files = make([](const FileManagerFacade&) -> platform::URL { throw platform::Error("Test", 9); });
    EXPECT_TRUE(world.console().contains("\"[Porterly] failed to create path: "));
    // Construction swallowed the provider's error, but a read or write passes a platform::Error on
    // to the caller.
    EXPECT_THROW(files.readNotBackuppableId(), platform::Error);
    EXPECT_THROW(files.writeNotBackuppableId("X"), platform::Error);
}

TEST_F(IdentifierFileTest, AFolderWithASpaceIsUsedUnderItsEscapedName) {
    const auto base = world.containerRoot() / "Library" / "My Folder";
    auto files = make([base](const FileManagerFacade&) { return platform::URL::fileURL(base.string(), true); });
    files.writeNotBackuppableId("ID");
    // The space appears as %20 in the reported path, and the read below must find what the write
    // above stored.
    EXPECT_EQ(files.notBackuppableIdFilePath(), (world.containerRoot() / "Library" / "My%20Folder" / "Porterly" /
                                                 "notBackuppableId").string());
    EXPECT_EQ(files.readNotBackuppableId(), "ID");
}

TEST_F(IdentifierFileTest, AnUnknownAppGroupHasNoContainer) {
    EXPECT_THROW(FileManagerFacade::live()->containerURL("group.not.mine"), FacadeError);
    // The assignment replaces the whole group list, and the facade is fetched again afterwards.
    world.updateProfile([](platform::DeviceProfile& p) { p.appGroups = {"group.mine"}; });
    EXPECT_NO_THROW(FileManagerFacade::live()->containerURL("group.mine"));
}

}  // namespace
}  // namespace porterly::test
