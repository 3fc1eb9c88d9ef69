/*
 * Adapts the platform's file manager to the FileManagerFacade interface, so code above it can be
 * given another implementation. The adapter holds one shared platform object and forwards to it;
 * it has no state of its own. Where the two interfaces differ, the adapter drops the extra
 * arguments or turns a missing result into an exception.
 */
#include "Porterly/FileManagerFacade.hpp"

namespace porterly {
namespace {

class LiveFileManagerFacade final : public FileManagerFacade {
public:
    explicit LiveFileManagerFacade(std::shared_ptr<platform::FileManager> fileManager)
        : fileManager_(std::move(fileManager)) {}

    bool fileExists(const std::string& path) const override { return fileManager_->fileExists(path); }
    void removeItem(const std::string& path) const override { fileManager_->removeItem(path); }
    // The unnamed second argument is not passed on, so a caller's URL there has no effect on the
    // result.
    platform::URL url(platform::SearchPathDirectory directory, const std::optional<platform::URL>&,
                      bool create) const override {
        return fileManager_->url(directory, create);
    }
    void createDirectory(const std::string& path, bool withIntermediateDirectories,
                         const std::optional<Attributes>&) const override {
        fileManager_->createDirectory(path, withIntermediateDirectories);
    }
    bool createFile(const std::string& path, const std::optional<platform::Data>& contents,
                    const std::optional<Attributes>&) const override {
        // Absent contents become empty data, which asks for an empty file.
        return fileManager_->createFile(path, contents.value_or(platform::Data{}));
    }
    platform::URL containerURL(const std::string& group) const override {
        auto url = fileManager_->containerURL(group);
        // The interface returns a plain URL, so a group without a container has to be reported by
        // throwing.
        if (!url) throw FacadeError::cannotRetrieveContainerURL();
        return *url;
    }
    void excludeFromBackup(const std::string& path) const override {
        fileManager_->setExcludedFromBackup(true, platform::URL::fileURL(path).path());
    }

private:
    std::shared_ptr<platform::FileManager> fileManager_;
};

}  // namespace

std::shared_ptr<FileManagerFacade> FileManagerFacade::live(std::shared_ptr<platform::FileManager> fileManager) {
    // A null argument selects the platform's default manager.
    return std::make_shared<LiveFileManagerFacade>(fileManager ? std::move(fileManager)
                                                               : platform::FileManager::defaultManager());
}

}  // namespace porterly
