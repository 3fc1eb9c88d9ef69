#pragma once
// The identifier file "<folder>/Porterly/notBackuppableId": the identifier's
// UTF-8 text and nothing else, marked excluded from backup after every
// successful write (the folder is not). The folder comes from a provider
// (by default the library directory of the app, created when missing) and is
// created when the file manager is built; a failure there is only printed
// ("[Porterly] failed to create path: ...") and later path computations
// throw the provider's error.
//
// Paths are the folder URL with the components appended, as the URL's text
// without "file://"; nothing is percent-decoded, so a folder URL that
// escapes characters gives a path with the escapes (the file has always
// lived at that path).
//
// A write removes the old file and creates a new one; a creation failure is
// printed ("[Porterly] Failed to create id file") and not thrown, since the
// keychain holds the other copy. No locks: calls run on the caller's thread.
#include <functional>
#include <memory>
#include <string>

#include "Porterly/FileManagerFacade.hpp"
#include "Porterly/PorterlyFileManager.hpp"
#include "platform/foundation/URL.hpp"

namespace porterly {

class PorterlyFileManagerImpl : public PorterlyFileManager {
public:
    /// Reads a whole file as text; throws when it cannot.
    using IdProvider = std::function<std::string(const std::string& path)>;
    /// The base folder; may throw.
    using FolderProvider = std::function<platform::URL(const FileManagerFacade&)>;

    /// Computes the folder and creates it when missing; never fails.
    PorterlyFileManagerImpl(std::shared_ptr<FileManagerFacade> fileManager, IdProvider idProvider,
                            FolderProvider notBackuppableIdFolderProvider);

    /// The library directory of the user domain, created when missing.
    static FolderProvider standardFolderProvider();
    /// The whole file as text (UTF-8, a leading byte-order mark dropped);
    /// throws platform::Error when it cannot be read or is not text.
    static std::string readTextFile(const std::string& path);

    virtual const std::shared_ptr<FileManagerFacade>& fileManager() const { return fileManager_; }
    virtual const IdProvider& idProvider() const { return idProvider_; }
    virtual const FolderProvider& notBackuppableIdFolderProvider() const { return folderProvider_; }

    virtual std::string notBackuppableIdFolderPath() const;
    std::string notBackuppableIdFilePath() const override;
    std::string readNotBackuppableId() const override;
    void writeNotBackuppableId(const std::string& identifier) const override;

private:
    platform::URL folderURL() const;

    std::shared_ptr<FileManagerFacade> fileManager_;
    IdProvider idProvider_;
    FolderProvider folderProvider_;
};

}  // namespace porterly
