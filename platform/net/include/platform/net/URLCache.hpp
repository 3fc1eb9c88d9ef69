#pragma once
// A URL cache of GET responses: memory plus files in a directory. Responses
// are stored when their status is 200 and "Cache-Control" does not say
// "no-store"; a stored response is fresh while its "max-age" (or "Expires")
// allows, and one without either is served only under
// returnCacheDataElseLoad / returnCacheDataDontLoad.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/Data.hpp"
#include "platform/foundation/URLRequest.hpp"
#include "platform/net/URLResponse.hpp"

namespace platform::net {

struct CachedURLResponse {
    HTTPURLResponse response;
    Data data;
    std::chrono::system_clock::time_point storedAt;
};

class URLCache {
public:
    URLCache(std::uint64_t memoryCapacity, std::uint64_t diskCapacity,
             std::optional<std::filesystem::path> directory);

    std::optional<CachedURLResponse> cachedResponse(const URLRequest& request) const;
    void storeCachedResponse(const CachedURLResponse& cached, const URLRequest& request);
    void removeCachedResponse(const URLRequest& request);
    void removeAllCachedResponses();

    /// Whether `cached` may be used without loading under the protocol policy.
    static bool isFresh(const CachedURLResponse& cached, std::chrono::system_clock::time_point now);
    static bool isStorable(const HTTPURLResponse& response);

    std::uint64_t memoryCapacity() const noexcept { return memoryCapacity_; }
    std::uint64_t diskCapacity() const noexcept { return diskCapacity_; }
    std::uint64_t currentMemoryUsage() const;
    const std::optional<std::filesystem::path>& directory() const noexcept { return directory_; }

private:
    std::string keyFor(const URLRequest& request) const;
    std::optional<CachedURLResponse> readFile(const std::string& key) const;
    void writeFile(const std::string& key, const CachedURLResponse& cached) const;
    void trimMemory();

    std::uint64_t memoryCapacity_;
    std::uint64_t diskCapacity_;
    std::optional<std::filesystem::path> directory_;
    mutable std::mutex mutex_;
    std::map<std::string, CachedURLResponse> memory_;
    std::uint64_t memoryUsage_ = 0;
};

}  // namespace platform::net
