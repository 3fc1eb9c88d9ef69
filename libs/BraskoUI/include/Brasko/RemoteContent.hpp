#pragma once
// A typed reference to a resource on the web: a URL and the type its bytes
// become (text or an image). `fetch` downloads the bytes through the session
// it is given, under the cache policy it is given, and makes the value;
// every fetch downloads anew (the session may answer from its cache). The
// shared session keeps a large URL cache in Caches/"RemoteContent_Cache".
//
// Coded as the bare URL text. Equal when the URLs are.
#include <memory>
#include <utility>

#include "Brasko/DataInitializable.hpp"
#include "platform/concurrency/Task.hpp"
#include "platform/foundation/Coding.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/URLRequest.hpp"
#include "platform/net/URLSession.hpp"

namespace brasko {

namespace remote_content {
inline constexpr std::uint64_t memoryCapacity = 100'000'000;
inline constexpr std::uint64_t diskCapacity = 500'000'000;
inline constexpr std::string_view cacheDirectoryName = "RemoteContent_Cache";
inline constexpr double timeoutInterval = 60;

/// The shared configuration and session, each made once (a reset of the
/// device makes them anew, in the new caches directory).
const platform::net::URLSessionConfiguration& sessionConfiguration();
std::shared_ptr<platform::net::URLSession> session();

/// Downloads the body for `url` (GET, the policy, a 60-second time-out);
/// throws the session's error unchanged. Cancelling the awaiting task
/// cancels the transfer (which then fails as cancelled).
platform::Task<platform::Data> fetchData(std::shared_ptr<platform::net::URLSession> session, platform::URL url,
                                         platform::URLRequest::CachePolicy cachePolicy);

void encodeURL(const platform::URL& url, platform::Encoder& encoder);
platform::URL decodeURL(platform::Decoder& decoder);
}  // namespace remote_content

template <class Content>
    requires DataInitializableType<Content>
class RemoteContent {
public:
    explicit RemoteContent(platform::URL url) : url_(std::move(url)) {}

    const platform::URL& url() const noexcept { return url_; }

    /// The content at `url`, made from the body of whatever response came
    /// (the status is not looked at).
    platform::Task<Content> fetch(std::shared_ptr<platform::net::URLSession> session,
                                  platform::URLRequest::CachePolicy cachePolicy) const {
        return fetchContent(std::move(session), url_, cachePolicy);
    }

    static const platform::net::URLSessionConfiguration& sessionConfiguration() {
        return remote_content::sessionConfiguration();
    }
    static std::shared_ptr<platform::net::URLSession> session() { return remote_content::session(); }

    friend bool operator==(const RemoteContent& a, const RemoteContent& b) { return a.url_ == b.url_; }

    void encode(platform::Encoder& encoder) const { remote_content::encodeURL(url_, encoder); }
    static RemoteContent decode(platform::Decoder& decoder) {
        return RemoteContent(remote_content::decodeURL(decoder));
    }

private:
    static platform::Task<Content> fetchContent(std::shared_ptr<platform::net::URLSession> session,
                                                platform::URL url,
                                                platform::URLRequest::CachePolicy cachePolicy) {
        auto download = remote_content::fetchData(std::move(session), std::move(url), cachePolicy);
        platform::Data data = co_await download;
        co_return DataInitializable<Content>::make(data);
    }

    platform::URL url_;
};

}  // namespace brasko
