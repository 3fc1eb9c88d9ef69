/*
 * Stores HTTP responses by URL in memory and, when a directory is given, on disk as a metadata
 * file beside a body file. Storing checks the status and Cache-Control, then writes to each tier
 * whose size limit the body meets. Lookup tries memory first and the disk second, and does not
 * judge age; the caller asks isFresh for that. The mutex covers the memory map and its byte count,
 * while file work happens outside it.
 */
#include "platform/net/URLCache.hpp"

#include <openssl/evp.h>

#include <fstream>

#include "platform/concurrency/Clock.hpp"
#include "platform/foundation/AtomicFile.hpp"
#include "platform/foundation/Coding.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/JSONEncoder.hpp"

namespace platform::net {
namespace {

std::optional<long long> maxAge(const HTTPURLResponse& response) {
    auto cc = response.value("Cache-Control");
    if (!cc) return std::nullopt;
    auto pos = cc->find("max-age=");
    if (pos == std::string::npos) return std::nullopt;
    try {
        // Skips the 8 characters of "max-age=" and reads digits up to the first other character,
        // so "max-age=60, public" gives 60. A value with no leading number, or one too large,
        // throws and counts as no max-age.
        return std::stoll(cc->substr(pos + 8));
    } catch (...) {
        return std::nullopt;
    }
}

bool says(const HTTPURLResponse& response, std::string_view directive) {
    auto cc = response.value("Cache-Control");
    // A case-sensitive substring search, so a directive that carries an argument is found too.
    return cc && cc->find(directive) != std::string::npos;
}

std::string digestHex(const std::string& text) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(text.data(), text.size(), out, &len, EVP_sha256(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string s;
    for (unsigned i = 0; i < len; ++i) {
        // High half first: the byte 0xAF becomes "af". SHA-256 yields 32 bytes, so a name has 64
        // characters and none that a file system would object to, whatever the URL holds.
        s.push_back(hex[out[i] >> 4]);
        s.push_back(hex[out[i] & 15]);
    }
    return s;
}

}  // namespace

URLCache::URLCache(std::uint64_t memoryCapacity, std::uint64_t diskCapacity,
                   std::optional<std::filesystem::path> directory)
    : memoryCapacity_(memoryCapacity), diskCapacity_(diskCapacity), directory_(std::move(directory)) {
    if (directory_) {
        std::error_code ec;
        // A failure is ignored here; lookups on disk then simply miss.
        std::filesystem::create_directories(*directory_, ec);
    }
}

std::string URLCache::keyFor(const URLRequest& request) const {
    // Only the URL counts; method and headers play no part. An empty key means the request has no
    // URL, and lookup and storing both refuse it.
    return request.url() ? request.url()->absoluteString() : std::string();
}

bool URLCache::isStorable(const HTTPURLResponse& response) {
    return response.statusCode() == 200 && !says(response, "no-store");
}

bool URLCache::isFresh(const CachedURLResponse& cached, std::chrono::system_clock::time_point now) {
    // A no-cache response may still be stored, but it never counts as fresh.
    if (says(cached.response, "no-cache")) return false;
    auto age = maxAge(cached.response);
    if (!age) return false;
    // With max-age=60, a response stored at 12:00:00 is fresh through 12:00:59 and stale at
    // 12:01:00.
    return now < cached.storedAt + std::chrono::seconds(*age);
}

std::optional<CachedURLResponse> URLCache::cachedResponse(const URLRequest& request) const {
    auto key = keyFor(request);
    if (key.empty()) return std::nullopt;
    {
        std::lock_guard lock(mutex_);
        if (auto it = memory_.find(key); it != memory_.end()) return it->second;
    }
    // A disk hit is returned without being copied into memory.
    return readFile(key);
}

void URLCache::storeCachedResponse(const CachedURLResponse& cached, const URLRequest& request) {
    auto key = keyFor(request);
    if (key.empty() || !isStorable(cached.response)) return;
    {
        std::lock_guard lock(mutex_);
        if (cached.data.size() <= memoryCapacity_) {
            // The replaced body is taken off the count before the new one is added: at 400 bytes
            // in use, swapping a 100-byte body for 150 bytes gives 300, then 450.
            if (auto it = memory_.find(key); it != memory_.end()) memoryUsage_ -= it->second.data.size();
            memory_.insert_or_assign(key, cached);
            memoryUsage_ += cached.data.size();
            trimMemory();
        }
    }
    // The limit is compared with this one body.
    if (directory_ && cached.data.size() <= diskCapacity_) writeFile(key, cached);
}

void URLCache::removeCachedResponse(const URLRequest& request) {
    auto key = keyFor(request);
    {
        std::lock_guard lock(mutex_);
        if (auto it = memory_.find(key); it != memory_.end()) {
            memoryUsage_ -= it->second.data.size();
            memory_.erase(it);
        }
    }
    if (directory_) {
        std::error_code ec;
        // The metadata goes first; a body left without it reads as a miss.
        std::filesystem::remove(*directory_ / (digestHex(key) + ".json"), ec);
        std::filesystem::remove(*directory_ / (digestHex(key) + ".body"), ec);
    }
}

void URLCache::removeAllCachedResponses() {
    {
        std::lock_guard lock(mutex_);
        memory_.clear();
        memoryUsage_ = 0;
    }
    if (directory_) {
        std::error_code ec;
        for (auto& entry : std::filesystem::directory_iterator(*directory_, ec)) {
            // Deletes whatever lies in the directory, not just names this class made, so the
            // directory must belong to the cache alone.
            std::filesystem::remove(entry.path(), ec);
        }
    }
}

std::uint64_t URLCache::currentMemoryUsage() const {
    std::lock_guard lock(mutex_);
    return memoryUsage_;
}

void URLCache::trimMemory() {
    while (memoryUsage_ > memoryCapacity_ && !memory_.empty()) {
        // Evicts from the front of the map, with no regard to age or last use. Only body bytes are
        // counted, not keys or headers.
        auto it = memory_.begin();
        memoryUsage_ -= it->second.data.size();
        memory_.erase(it);
    }
}

namespace {

// What is kept beside each body file.
struct CacheEntryMeta {
    std::string url;
    int status = 0;
    // Name and value pairs in a list, which keeps the order and any repeated header names.
    std::vector<std::vector<std::string>> headers;
    std::int64_t storedAt = 0;

    void encode(Encoder& encoder) const {
        auto c = encoder.container();
        c.encode("url", url);
        c.encode("status", status);
        c.encode("headers", headers);
        c.encode("stored_at", storedAt);
    }
    static CacheEntryMeta decode(Decoder& decoder) {
        auto c = decoder.container();
        // The values fill the fields by position, so this order must follow the declarations
        // above.
        return {c.decode<std::string>("url"), c.decode<int>("status"),
                c.decode<std::vector<std::vector<std::string>>>("headers"), c.decode<std::int64_t>("stored_at")};
    }
};

std::optional<std::string> readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // An empty file gives an empty string rather than nullopt, so a response with an empty body
    // can still be a hit.
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

}  // namespace

std::optional<CachedURLResponse> URLCache::readFile(const std::string& key) const {
    if (!directory_) return std::nullopt;
    auto base = (*directory_ / digestHex(key)).string();
    auto metaText = readAll(base + ".json");
    auto bodyText = readAll(base + ".body");
    if (!metaText || !bodyText) return std::nullopt;
    try {
        auto meta = JSONDecoder{}.decode<CacheEntryMeta>(Data::fromString(*metaText));
        auto url = URL::make(key);
        if (meta.url != key || !url) return std::nullopt;  // digest collision guard
        std::vector<HTTPURLResponse::HeaderField> headers;
        for (const auto& h : meta.headers) {
            if (h.size() == 2) headers.emplace_back(h[0], h[1]);
        }
        return CachedURLResponse{HTTPURLResponse(*url, meta.status, std::move(headers)),
                                 Data::fromString(*bodyText),
                                 std::chrono::system_clock::time_point(std::chrono::seconds(meta.storedAt))};
    } catch (const std::exception&) {
        return std::nullopt;  // a damaged entry is a miss
    }
}

void URLCache::writeFile(const std::string& key, const CachedURLResponse& cached) const {
    // directory_ is dereferenced below without a check; the caller has to make sure it is set.
    CacheEntryMeta meta{key, cached.response.statusCode(), {},
                        std::chrono::duration_cast<std::chrono::seconds>(cached.storedAt.time_since_epoch()).count()};
    for (const auto& [k, v] : cached.response.allHeaderFields()) meta.headers.push_back({k, v});
    auto base = (*directory_ / digestHex(key)).string();
    // A cache that cannot write is only a slower cache: errors are ignored.
    if (!writeFileAtomically(base + ".body", cached.data.view())) {
        (void)writeFileAtomically(base + ".json", JSONEncoder{}.encode(meta).view());
    }
}

}  // namespace platform::net
