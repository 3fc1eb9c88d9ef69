#pragma once
// The file manager and the app container. The container is one directory,
// worldPaths().containerRoot, holding Documents, Library, Library/Application
// Support, Library/Caches, tmp and the app-group folders (AppGroups/<id>).
// Failing calls throw platform::Error in NSCocoaErrorDomain with the
// platform's codes (4 no such file, 260 no such file to read, 512/513/516/640
// writing) and the POSIX error underneath.
//
// Creation dates and backup exclusion, which Linux cannot set on a file,
// are kept in an extended attribute of the file, or in a side file in a
// hidden ".quorvo-attributes" folder where the file system has none. Files
// created through this class (and through writeData) get their creation
// date from the platform clock (Date::now()).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Data.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/URL.hpp"

namespace platform {

enum class SearchPathDirectory { documentDirectory, libraryDirectory, cachesDirectory, applicationSupportDirectory };

/// Cocoa error codes of file operations.
inline constexpr long NSFileNoSuchFileError = 4;
inline constexpr long NSFileReadUnknownError = 256;
inline constexpr long NSFileReadNoSuchFileError = 260;
inline constexpr long NSFileWriteUnknownError = 512;
inline constexpr long NSFileWriteNoPermissionError = 513;
inline constexpr long NSFileWriteFileExistsError = 516;
inline constexpr long NSFileWriteOutOfSpaceError = 640;
inline constexpr std::string_view NSFilePathErrorKey = "NSFilePath";

/// The platform's error for a failed write of the file at `path` with the
/// POSIX error `posixError` (NSCocoaErrorDomain: NSFileWriteOutOfSpaceError
/// for a full disk or quota, ...), naming the file, the POSIX error beneath.
Error fileWriteError(std::string_view path, int posixError);
/// The same for a file the app made for itself, whose name means nothing to
/// a user (a download's temporary file, a recording's file): the description
/// names no file ("The file couldn’t be saved because there isn’t enough
/// space."); the path stays under NSFilePath for the logs.
Error ownFileWriteError(std::string_view path, int posixError);
/// A file error of this layer (NSCocoaErrorDomain, with its NSFilePath) told
/// the same way, without the file's name; any other error as it is.
Error ownFileError(const Error& fileError);

struct FileAttributes {
    enum class Type { regular, directory, symbolicLink, other };
    Type type = Type::regular;
    std::uint64_t size = 0;
    Date creationDate;
    Date modificationDate;
    /// Recorded only (as the platform's data protection is).
    std::optional<std::string> protectionKey;
};

class FileManager {
public:
    static std::shared_ptr<FileManager> defaultManager();

    // The container.
    /// The container root; empty when no world set one.
    static std::filesystem::path containerRoot();
    /// Documents, Library, Library/Application Support, Library/Caches and
    /// tmp under the root (created when missing), for a run of the app: what
    /// an earlier run left in tmp goes (the system purges it while the app
    /// does not run), and so do the defaults' temporary files that a killed
    /// write left in Library/Preferences (".<suite>.json.tmp-*"). Call it
    /// before the app starts, never while it runs.
    static void prepareContainer();
    std::vector<URL> urls(SearchPathDirectory directory) const;
    /// `url(for:in:appropriateFor:create:)`; throws when `create` fails.
    URL url(SearchPathDirectory directory, bool create) const;
    static std::string temporaryDirectory();
    static std::string homeDirectory();
    /// The app group's folder when the device profile lists the group; nothing otherwise.
    std::optional<URL> containerURL(std::string_view securityApplicationGroupIdentifier) const;

    // Items.
    bool fileExists(std::string_view path) const;
    bool fileExists(std::string_view path, bool& isDirectory) const;
    void createDirectory(std::string_view path, bool withIntermediateDirectories,
                         std::optional<std::string> protectionKey = std::nullopt) const;
    void createDirectory(const URL& url, bool withIntermediateDirectories) const {
        createDirectory(url.path(), withIntermediateDirectories);
    }
    /// Creates (or replaces) a file with the contents; false when it could not.
    bool createFile(std::string_view path, const Data& contents,
                    std::optional<std::string> protectionKey = std::nullopt) const;
    void removeItem(std::string_view path) const;
    void removeItem(const URL& url) const { removeItem(url.path()); }
    void copyItem(std::string_view from, std::string_view to) const;
    void moveItem(std::string_view from, std::string_view to) const;
    void moveItem(const URL& from, const URL& to) const { moveItem(from.path(), to.path()); }
    /// Names of the folder's entries, sorted (the attribute side folder is never listed).
    std::vector<std::string> contentsOfDirectory(std::string_view path) const;
    std::vector<URL> contentsOfDirectory(const URL& url, bool skipsHiddenFiles) const;
    /// Every path below the folder, relative to it, depth first, sorted per level.
    std::vector<std::string> enumerator(std::string_view path) const;

    FileAttributes attributesOfItem(std::string_view path) const;
    /// Sets the creation and/or modification date of an item.
    void setAttributes(std::optional<Date> creationDate, std::optional<Date> modificationDate,
                       std::string_view path) const;

    bool isExcludedFromBackup(std::string_view path) const;
    void setExcludedFromBackup(bool excluded, std::string_view path) const;

    /// Records the creation date of a file that was just created by other
    /// means (the platform clock's now) unless it has one already.
    static void recordCreation(const std::filesystem::path& path);
};

}  // namespace platform
