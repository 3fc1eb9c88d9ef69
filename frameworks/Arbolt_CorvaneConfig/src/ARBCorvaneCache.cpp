/*
 * Keeps downloaded bodies as files in one folder, named by the SHA-256 of their URL. The two dates
 * of a file mean different things: the modification date holds the server's date, while the
 * creation date stands for the last use, which touchFileAtPath renews and cleanWaste goes by when
 * it picks what to delete. No index is held in memory, so the folder is the whole record of what
 * is cached. Errors from reading, writing and removing entries are swallowed and show up as a
 * missing or unchanged entry; a bad folder name, by contrast, throws from the constructor.
 */
#include "Arbolt_CorvaneConfig/ARBCorvaneCache.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

#include "platform/foundation/DataFile.hpp"

namespace arbolt {
namespace {

std::string cachesRoot() {
    const auto urls = platform::FileManager::defaultManager()->urls(platform::SearchPathDirectory::cachesDirectory);
    return urls.empty() ? std::string() : urls.front().path();
}

std::string cachePath(const std::string& directory, std::string_view name) {
    return (std::filesystem::path(directory) / std::string(name)).string();
}

/// The name itself when it names one folder inside the caches directory.
std::string_view checkedDirectoryName(std::string_view name) {
    // The explicit length 3 makes the NUL character part of the set; without it the literal would
    // end there. So "images" passes, while "a/b", ".." and an empty name throw.
    constexpr std::string_view separators("/\\\0", 3);
    if (name.empty() || name == "." || name == ".." || name.find_first_of(separators) != std::string_view::npos) {
        throw ARBCorvaneCacheDirectoryNameError(std::string(name));
    }
    return name;
}

}  // namespace

ARBCorvaneCacheDirectoryNameError::ARBCorvaneCacheDirectoryNameError(std::string directoryName)
    : std::invalid_argument("The cache folder name \"" + directoryName + "\" is not a single folder name."),
      directoryName_(std::move(directoryName)) {}

// The unused int sets this constructor, which takes a finished path, apart from the one that takes
// a folder name and checks it.
ARBCorvaneCache::ARBCorvaneCache(std::string directoryPath, std::uint64_t size, std::uint64_t time, int)
    : sizeLimit(size), timeLimit(time), cacheFileManager(std::make_shared<platform::FileManager>()),
      directory_(std::move(directoryPath)) {}

ARBCorvaneCache::ARBCorvaneCache(std::string_view directoryName)
    : ARBCorvaneCache(directoryName, kDefaultSizeLimit, kDefaultTimeLimit) {}

ARBCorvaneCache::ARBCorvaneCache(std::string_view directoryName, std::uint64_t size, std::uint64_t time)
    : ARBCorvaneCache(cachePath(cachesRoot(), checkedDirectoryName(directoryName)), size, time, 0) {}

ARBCorvaneCache ARBCorvaneCache::withDirectoryPath(std::string directoryPath, std::uint64_t size,
                                                   std::uint64_t time) {
    return ARBCorvaneCache(std::move(directoryPath), size, time, 0);
}

// Gives 64 hexadecimal digits (32 bytes), so a URL of whatever length, slashes included, becomes
// one valid file name.
std::string ARBCorvaneCache::sha256HashFromString(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
    return platform::Data(digest, length).hexString();
}

// False means the directory was there already; true means that creating it was tried, not that it
// worked, because the error is swallowed. A plain file at the path does not count as the
// directory.
bool ARBCorvaneCache::createDirectoryIfNeeded(const std::string& path) const {
    bool isDirectory = false;
    if (cacheFileManager->fileExists(path, isDirectory) && isDirectory) return false;
    try {
        cacheFileManager->createDirectory(path, true);
    } catch (const platform::Error&) {
    }
    return true;
}

std::string ARBCorvaneCache::cacheDirectory() const {
    createDirectoryIfNeeded(directory_);
    return directory_;
}

std::string ARBCorvaneCache::cachePathForURL(const platform::URL& url) const {
    return cachePath(directory_, sha256HashFromString(url.absoluteString()));
}

void ARBCorvaneCache::touchFileAtPath(const std::string& path) const {
    try {
        const auto attributes = cacheFileManager->attributesOfItem(path);
        const auto now = platform::Date::now();
        // Renewing the date only once it is older than kTouchInterval spares a write on each read.
        // No modification date is passed, since that one belongs to the server and
        // If-Modified-Since is built from it.
        if (now.timeIntervalSince(attributes.creationDate) > kTouchInterval) {
            cacheFileManager->setAttributes(now, std::nullopt, path);
        }
    } catch (const platform::Error&) {
    }
}

bool ARBCorvaneCache::isResourceDataPresentForURL(const platform::URL& url) const {
    const auto path = cachePathForURL(url);
    if (!cacheFileManager->fileExists(path)) return false;
    touchFileAtPath(path);
    return true;
}

std::optional<platform::Data> ARBCorvaneCache::resourceDataForURL(const platform::URL& url) const {
    const auto path = cachePathForURL(url);
    std::optional<platform::Data> data;
    try {
        data = platform::dataContentsOfFile(path);
    } catch (const platform::Error&) {
        return std::nullopt;
    }
    touchFileAtPath(path);
    return data;
}

void ARBCorvaneCache::addResourceDataForURL(const platform::URL& url, const std::optional<platform::Data>& data,
                                            std::optional<platform::Date> modificationDate) const {
    const auto path = cachePathForURL(url);
    if (!data || path.empty()) return;
    createDirectoryIfNeeded(directory_);
    try {
        // The atomic write puts a new file in place, so the creation record and the modification
        // date have to follow it; set earlier, they would be lost with the old file.
        platform::writeDataToFile(*data, path, platform::DataWritingOptions::atomicWrite());
        platform::FileManager::recordCreation(path);
        // Without the server's date, the time of writing on the platform clock.
        cacheFileManager->setAttributes(std::nullopt, modificationDate.value_or(platform::Date::now()), path);
    } catch (const platform::Error&) {
    }
    touchFileAtPath(path);
}

bool ARBCorvaneCache::isResourceDataAvailableForURL(const platform::URL& url,
                                                    std::optional<platform::Date> date) const {
    if (!date) return false;
    const auto modified = modificationDateForResourceDataWithURL(url);
    // Equal dates count as available: an entry modified at second 100 satisfies a date of 100 but
    // not one of 101.
    return modified && modified->timeIntervalSince(*date) >= 0;
}

std::optional<platform::Date> ARBCorvaneCache::modificationDateForResourceDataWithURL(const platform::URL& url) const {
    const auto path = cachePathForURL(url);
    try {
        if (!cacheFileManager->fileExists(path)) return std::nullopt;
        return cacheFileManager->attributesOfItem(path).modificationDate;
    } catch (const platform::Error&) {
        return std::nullopt;
    }
}

void ARBCorvaneCache::removeResourceDataForURL(const platform::URL& url) const {
    try {
        cacheFileManager->removeItem(cachePathForURL(url));
    } catch (const platform::Error&) {
    }
}

void ARBCorvaneCache::cleanWaste() const {
    // A size limit of 0 means no limit, so nothing is cleaned.
    if (sizeLimit == 0) return;
    const auto directory = cacheDirectory();
    struct Entry {
        std::string path;
        std::uint64_t size;
        platform::Date created;
    };
    std::vector<Entry> entries;
    std::uint64_t total = 0;
    for (const auto& relative : cacheFileManager->enumerator(directory)) {
        const auto path = cachePath(directory, relative);
        try {
            const auto attributes = cacheFileManager->attributesOfItem(path);
            if (attributes.type != platform::FileAttributes::Type::regular) continue;
            total += attributes.size;
        } catch (const platform::Error&) {
        }
        if (total > sizeLimit) break;
    }
    if (total <= sizeLimit) return;

    const auto now = platform::Date::now();
    for (const auto& relative : cacheFileManager->enumerator(directory)) {
        const auto path = cachePath(directory, relative);
        platform::FileAttributes attributes;
        try {
            attributes = cacheFileManager->attributesOfItem(path);
        } catch (const platform::Error&) {
            continue;
        }
        if (attributes.type != platform::FileAttributes::Type::regular) continue;
        entries.push_back({path, attributes.size, attributes.creationDate});
    }
    // With a time limit, age alone decides: at a limit of 3600 an entry whose creation date lies
    // 3601 seconds back goes, and one at exactly 3600 stays.
    if (timeLimit > 0) {
        for (const auto& entry : entries) {
            if (now.timeIntervalSince(entry.created) > static_cast<double>(timeLimit)) {
                try {
                    cacheFileManager->removeItem(entry.path);
                } catch (const platform::Error&) {
                }
            }
        }
        return;
    }
    // Creation dates are renewed on use, so the entries unused for longest come first.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.created.timeIntervalSinceReferenceDate() < b.created.timeIntervalSinceReferenceDate();
    });
    for (const auto& entry : entries) {
        try {
            cacheFileManager->removeItem(entry.path);
        } catch (const platform::Error&) {
            // A file that could not be removed still takes up room, so its size is not subtracted.
            continue;
        }
        // The sizes are unsigned: taking 80 from 60 would wrap to a huge number, so the result is
        // held at 0.
        total = entry.size > total ? 0 : total - entry.size;
        if (total <= sizeLimit) break;
    }
}

}  // namespace arbolt
