#pragma once
// Raw answers of the configuration service in files, one per URL, in a
// folder of the user's caches directory. A file is named by the lower-case
// hex SHA-256 of the URL's absolute text; its modification date is the
// server's Last-Modified date (else the time of writing) and its creation
// date the time of its last use ("touched" when older than 30 seconds).
// cleanWaste() trims the folder by size, either by age or least recently
// used first. File-system errors are ignored: a missing file reads as
// nothing. Reads never create the folder; a write makes sure it exists
// first (so a folder the system purged comes back with the next answer).
// The folder's name must be one name inside the caches directory: empty,
// ".", ".." or a name holding a path separator throws
// ARBCorvaneCacheDirectoryNameError. No lock: the owner serialises its
// calls or accepts the races of independent files.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/foundation/Data.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/URL.hpp"

namespace arbolt {

/// A cache folder name that would leave the caches directory or name it whole.
class ARBCorvaneCacheDirectoryNameError : public std::invalid_argument {
public:
    explicit ARBCorvaneCacheDirectoryNameError(std::string directoryName);
    const std::string& directoryName() const noexcept { return directoryName_; }

private:
    std::string directoryName_;
};

class ARBCorvaneCache {
public:
    static constexpr std::uint64_t kDefaultSizeLimit = 26'214'400;  // 25 MiB
    static constexpr std::uint64_t kDefaultTimeLimit = 1'209'600;   // 14 days
    static constexpr double kTouchInterval = 30;

    /// In the caches directory, with the default limits. Throws
    /// ARBCorvaneCacheDirectoryNameError for a name that is not one folder name.
    explicit ARBCorvaneCache(std::string_view directoryName);
    ARBCorvaneCache(std::string_view directoryName, std::uint64_t sizeLimit, std::uint64_t timeLimit);
    /// Designated: an explicit folder.
    static ARBCorvaneCache withDirectoryPath(std::string directoryPath, std::uint64_t sizeLimit,
                                             std::uint64_t timeLimit);

    /// The file exists; touches it when it does.
    bool isResourceDataPresentForURL(const platform::URL& url) const;
    /// The stored body (touching the file), or nothing.
    std::optional<platform::Data> resourceDataForURL(const platform::URL& url) const;
    /// Writes atomically, sets the modification date when given, touches.
    void addResourceDataForURL(const platform::URL& url, const std::optional<platform::Data>& data,
                               std::optional<platform::Date> modificationDate) const;
    /// The file exists and is not older than the date; false without a date.
    bool isResourceDataAvailableForURL(const platform::URL& url, std::optional<platform::Date> date) const;
    std::optional<platform::Date> modificationDateForResourceDataWithURL(const platform::URL& url) const;
    void removeResourceDataForURL(const platform::URL& url) const;

    /// True when nothing or a non-directory stood at the path (after
    /// creating the directory with its parents).
    bool createDirectoryIfNeeded(const std::string& path) const;
    /// Makes sure the folder exists and returns it.
    std::string cacheDirectory() const;
    std::string cachePathForURL(const platform::URL& url) const;
    static std::string sha256HashFromString(std::string_view text);
    /// Sets the creation date to now when it lies more than 30 s back.
    void touchFileAtPath(const std::string& path) const;
    /// Trims the folder when it holds more than the size limit (see above).
    void cleanWaste() const;

    std::uint64_t sizeLimit = kDefaultSizeLimit;  // 0: no clean-up
    std::uint64_t timeLimit = kDefaultTimeLimit;  // 0: by last use instead of age
    std::shared_ptr<platform::FileManager> cacheFileManager;

private:
    ARBCorvaneCache(std::string directoryPath, std::uint64_t sizeLimit, std::uint64_t timeLimit, int);
    std::string directory_;
};

}  // namespace arbolt
