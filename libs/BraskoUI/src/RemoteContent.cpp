/*
 * Fetches bytes through a shared URL session with its own cache and turns them into text or
 * images. The configuration and session are made on first use under one mutex and dropped together
 * by a reset hook. A fetch bridges the session's completion callback to a coroutine through a
 * stream that carries one value or one error. URLs are coded as plain strings.
 */
#include "Brasko/RemoteContent.hpp"

#include <mutex>
#include <optional>

#include "Brasko/RemoteContentError.hpp"
#include "platform/concurrency/AsyncThrowingStream.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/foundation/DecodingError.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/net/URLError.hpp"

namespace brasko {
namespace remote_content {
namespace {

// The mutex guards both other members. The session is built from the configuration, so a reset
// must clear both, or a new session would keep the old cache folder.
struct Shared {
    std::mutex mutex;
    std::optional<platform::net::URLSessionConfiguration> configuration;
    std::shared_ptr<platform::net::URLSession> session;
};

Shared& shared() {
    // Never deleted, so the pointer captured by the reset hook stays valid.
    static Shared* instance = [] {
        auto* s = new Shared;
        // A fresh device (a new container) gets a fresh cache folder.
        platform::registerResetHook("brasko.remoteContent.session", [s] {
            std::lock_guard lock(s->mutex);
            s->configuration.reset();
            s->session.reset();
        });
        return s;
    }();
    return *instance;
}

platform::net::URLSessionConfiguration makeConfiguration() {
    auto configuration = platform::net::URLSessionConfiguration::defaultConfiguration();
    std::optional<std::filesystem::path> directory;
    auto caches = platform::FileManager::defaultManager()->urls(platform::SearchPathDirectory::cachesDirectory);
    // Without a caches folder the cache keeps its responses in memory only.
    if (!caches.empty()) directory = std::filesystem::path(caches.front().path()) / cacheDirectoryName;
    configuration.urlCache = std::make_shared<platform::net::URLCache>(memoryCapacity, diskCapacity, directory);
    return configuration;
}

// The caller must hold the mutex. It is not locked here because session() calls this with the lock
// held and std::mutex is not recursive.
const platform::net::URLSessionConfiguration& configurationLocked(Shared& s) {
    if (!s.configuration) s.configuration = makeConfiguration();
    return *s.configuration;
}

}  // namespace

// The reference outlives the lock and points into the shared state, so it must not be used after a
// reset.
const platform::net::URLSessionConfiguration& sessionConfiguration() {
    auto& s = shared();
    std::lock_guard lock(s.mutex);
    return configurationLocked(s);
}

// Callers share ownership, so a session already handed out survives a reset.
std::shared_ptr<platform::net::URLSession> session() {
    auto& s = shared();
    std::lock_guard lock(s.mutex);
    if (!s.session) s.session = platform::net::URLSession::make(configurationLocked(s));
    return s.session;
}

platform::Task<platform::Data> fetchData(std::shared_ptr<platform::net::URLSession> session, platform::URL url,
                                         platform::URLRequest::CachePolicy cachePolicy) {
    platform::URLRequest request(url, cachePolicy, timeoutInterval);
    auto [stream, continuation] = platform::AsyncThrowingStream<platform::Data>::makeStream();
    auto task = session->dataTask(
        std::move(request), [continuation](std::optional<platform::Data> data,
                                           std::optional<platform::net::HTTPURLResponse>,
                                           std::optional<platform::Error> error) {
            if (error) {
                continuation.finish(std::make_exception_ptr(std::move(*error)));
            } else {
                // Missing data is sent as an empty body, so a success still yields a value and is
                // not taken for a cancellation below. The response is ignored: the body of a 404
                // arrives as ordinary data.
                continuation.yield(data.value_or(platform::Data{}));
                continuation.finish();
            }
        });
    // The task's handler holds the continuation; a strong reference back from the termination
    // handler could keep both alive.
    std::weak_ptr<platform::net::URLSessionDataTask> weakTask = task;
    continuation.setOnTermination([weakTask](platform::StreamTermination how) {
        // An ordinary finish ends the stream too, and must not cancel the task.
        if (how != platform::StreamTermination::cancelled) return;
        if (auto running = weakTask.lock()) running->cancel();
    });
    // Started only after the termination handler is in place, so a cancellation can reach the
    // running transfer.
    task->resume();
    auto body = co_await stream.next();
    // The awaiting task was cancelled: the transfer was cancelled with it.
    if (!body) throw platform::net::makeURLError(platform::net::URLErrorCode::cancelled, url.absoluteString());
    co_return std::move(*body);
}

void encodeURL(const platform::URL& url, platform::Encoder& encoder) {
    encoder.singleValueContainer().encode(url.absoluteString());
}

platform::URL decodeURL(platform::Decoder& decoder) {
    auto text = decoder.singleValueContainer().decode<std::string>();
    // Text that does not form a URL becomes a decoding error carrying the coding path, which shows
    // where in the input it stood.
    if (auto url = platform::URL::make(text)) return std::move(*url);
    throw platform::DecodingError::dataCorrupted(
        platform::DecodingError::Context{decoder.codingPath(), "Invalid URL string.", nullptr});
}

}  // namespace remote_content

std::string DataInitializable<std::string>::make(const platform::Data& data) {
    // Bytes that do not read as text raise an error instead of giving an empty string.
    if (auto text = data.utf8String()) return std::move(*text);
    throw RemoteContentError::nilContentFromData();
}

platform::ui::Image DataInitializable<platform::ui::Image>::make(const platform::Data& data) {
    if (auto image = platform::ui::Image::fromData(data.bytes())) return std::move(*image);
    throw RemoteContentError::nilContentFromData();
}

}  // namespace brasko
