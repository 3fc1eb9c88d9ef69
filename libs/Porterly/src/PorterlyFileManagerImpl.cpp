/*
 * Keeps one identifier as a text file in a "Porterly" folder and marks that file as excluded from
 * backup. The constructor prepares the folder, and reads and writes work out the path again from
 * the folder provider each time. Reading goes through a replaceable function and reports failure
 * by throwing, while a file that cannot be created is only printed to the console.
 */
#include "Porterly/PorterlyFileManagerImpl.hpp"

#include <string_view>

#include "Porterly/PorterlyError.hpp"
#include "platform/core/Console.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/DataFile.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/ErrorPointer.hpp"
#include "platform/foundation/ObjectDescription.hpp"
#include "platform/foundation/URLCharacterSet.hpp"

namespace porterly {
namespace {

constexpr std::string_view folderName = "Porterly";
constexpr std::string_view fileName = "notBackuppableId";

std::string pathOf(const platform::URL& url) {
    std::string text = url.absoluteString();
    if (text.starts_with("file://")) text.erase(0, 7);
    return text;
}

using platform::description::debugQuoted;

}  // namespace

PorterlyFileManagerImpl::PorterlyFileManagerImpl(std::shared_ptr<FileManagerFacade> fileManager,
                                                 IdProvider idProvider, FolderProvider notBackuppableIdFolderProvider)
    : fileManager_(std::move(fileManager)),
      idProvider_(std::move(idProvider)),
      folderProvider_(std::move(notBackuppableIdFolderProvider)) {
    // A failure here is printed and swallowed, so the object can exist without its folder. The
    // path helper uses fileManager_ and folderProvider_, which are already initialised at this
    // point.
    try {
        const std::string folder = notBackuppableIdFolderPath();
        if (!fileManager_->fileExists(folder)) {
            fileManager_->createDirectory(folder, true, FileManagerFacade::Attributes{});
        }
    } catch (...) {
        platform::console::print(debugQuoted("[Porterly] failed to create path: " +
                                             platform::errorLocalizedDescription(std::current_exception())));
    }
}

PorterlyFileManagerImpl::FolderProvider PorterlyFileManagerImpl::standardFolderProvider() {
    return [](const FileManagerFacade& facade) {
        // The last argument asks for the library folder to be created if it is missing.
        return facade.url(platform::SearchPathDirectory::libraryDirectory, std::nullopt, true);
    };
}

std::string PorterlyFileManagerImpl::readTextFile(const std::string& path) {
    const platform::Data data = platform::dataContentsOfFile(path);
    std::string text(data.bytes().begin(), data.bytes().end());
    // A leading UTF-8 byte order mark is three bytes long and is not part of the identifier; left
    // in, it would make the value differ from the keychain copy.
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    // Bytes that are not valid UTF-8 raise an error, so they are never returned as an identifier.
    if (!platform::isValidUTF8(text)) {
        throw platform::Error(std::string(platform::NSCocoaErrorDomain), 264,  // NSFileReadInapplicableStringEncodingError
                              {{std::string(platform::NSFilePathErrorKey), platform::JSONNode(path)}});
    }
    return text;
}

platform::URL PorterlyFileManagerImpl::folderURL() const {
    return folderProvider_(*fileManager_).appendingPathComponent(folderName);
}

std::string PorterlyFileManagerImpl::notBackuppableIdFolderPath() const { return pathOf(folderURL()); }

std::string PorterlyFileManagerImpl::notBackuppableIdFilePath() const {
    return pathOf(folderURL().appendingPathComponent(fileName));
}

std::string PorterlyFileManagerImpl::readNotBackuppableId() const {
    // Worked out before the try, so an exception from the folder provider passes on as it is; one
    // from the reader becomes failedToRetrieveId.
    const std::string path = notBackuppableIdFilePath();
    try {
        return idProvider_(path);
    } catch (...) {
        throw Error::failedToRetrieveId();
    }
}

void PorterlyFileManagerImpl::writeNotBackuppableId(const std::string& identifier) const {
    const std::string path = notBackuppableIdFilePath();
    if (fileManager_->fileExists(path)) {
        try {
            fileManager_->removeItem(path);
        } catch (...) {
            // Creating the file below replaces it anyway.
        }
    }
    const platform::Data contents(reinterpret_cast<const std::uint8_t*>(identifier.data()), identifier.size());
    if (!fileManager_->createFile(path, contents, FileManagerFacade::Attributes{})) {
        platform::console::print(debugQuoted("[Porterly] Failed to create id file"));
        // Without a new file there is nothing to mark, and the caller gets no exception.
        return;
    }
    // The mark belongs to the file itself, so it has to follow the creation and be set again after
    // each rewrite.
    fileManager_->excludeFromBackup(path);
}

}  // namespace porterly
