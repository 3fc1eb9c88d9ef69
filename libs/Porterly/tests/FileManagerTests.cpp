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

TEST_F(IdentifierFileTest, AFailingFolderProviderIsLoggedAtConstructionAndThrownLater) {
    auto files = make([](const FileManagerFacade&) -> platform::URL { throw platform::Error("Test", 9); });
    EXPECT_TRUE(world.console().contains("\"[Porterly] failed to create path: "));
    EXPECT_THROW(files.readNotBackuppableId(), platform::Error);
    EXPECT_THROW(files.writeNotBackuppableId("X"), platform::Error);
}

TEST_F(IdentifierFileTest, AFolderWithASpaceIsUsedUnderItsEscapedName) {
    const auto base = world.containerRoot() / "Library" / "My Folder";
    auto files = make([base](const FileManagerFacade&) { return platform::URL::fileURL(base.string(), true); });
    files.writeNotBackuppableId("ID");
    EXPECT_EQ(files.notBackuppableIdFilePath(), (world.containerRoot() / "Library" / "My%20Folder" / "Porterly" /
                                                 "notBackuppableId").string());
    EXPECT_EQ(files.readNotBackuppableId(), "ID");
}

TEST_F(IdentifierFileTest, AnUnknownAppGroupHasNoContainer) {
    EXPECT_THROW(FileManagerFacade::live()->containerURL("group.not.mine"), FacadeError);
    world.updateProfile([](platform::DeviceProfile& p) { p.appGroups = {"group.mine"}; });
    EXPECT_NO_THROW(FileManagerFacade::live()->containerURL("group.mine"));
}

}  // namespace
}  // namespace porterly::test
