/*
 * Fetches one audio file over HTTP and reports the outcome through optional callbacks. A
 * downloader owns its session, whose events come back through a proxy that holds the downloader
 * weakly. Once started it also holds itself through selfRef, so a caller may drop its own
 * reference while the transfer runs; finish() ends that hold. A file with a success status goes to
 * the success handler, while a bad status is reported once and remembered in failedStatus_, so
 * that the completion event does not report it again.
 */
#include "QuorvoRecordings/AudioFileDownloader.hpp"

#include <algorithm>

#include <fmt/core.h>

#include "platform/concurrency/MainExecutor.hpp"
#include "platform/foundation/StringExtensions.hpp"
#include "platform/foundation/URLRequest.hpp"
#include "platform/net/URLSession.hpp"

namespace quorvo::recordings {
namespace {

namespace net = platform::net;

constexpr std::string_view statusMessage = "The audio file could not be downloaded (HTTP status {})";

/// The session's delegate: it holds the downloader weakly, so that the
/// session the downloader owns does not keep it alive.
class DelegateProxy final : public net::URLSessionDelegate {
public:
    explicit DelegateProxy(std::weak_ptr<AudioFileDownloader> owner) : owner_(std::move(owner)) {}

    void didFinishDownloadingTo(net::URLSession&, net::URLSessionDownloadTask& task,
                                const std::filesystem::path& location) override {
        // The locked pointer holds the downloader for the length of the call; once it has gone,
        // late events are dropped.
        if (auto owner = owner_.lock()) owner->didFinishDownloading(task, location);
    }
    void didWriteData(net::URLSession&, net::URLSessionDownloadTask&, std::int64_t, std::int64_t written,
                      std::int64_t expected) override {
        if (auto owner = owner_.lock()) owner->didWriteData(written, expected);
    }
    void didCompleteWithError(net::URLSession&, net::URLSessionTask&,
                              const std::optional<platform::Error>& error) override {
        if (auto owner = owner_.lock()) owner->didComplete(error);
    }

private:
    std::weak_ptr<AudioFileDownloader> owner_;
};

// Covers 200 to 299: 206 passes, while 304 and the 0 used for a missing response do not.
bool isSuccessStatus(int status) { return status >= 200 && status < 300; }

}  // namespace

std::shared_ptr<AudioFileDownloader> AudioFileDownloader::make(platform::URL url) {
    auto downloader = std::make_shared<AudioFileDownloader>(Private{}, std::move(url));
    // The session can only be made after the object, because its delegate needs a weak pointer
    // taken from an existing shared one.
    downloader->session = net::URLSession::make(net::URLSessionConfiguration::defaultConfiguration(),
                                                std::make_shared<DelegateProxy>(downloader),
                                                platform::MainExecutor::sharedPtr());
    return downloader;
}

AudioFileDownloader::AudioFileDownloader(Private, platform::URL url) : url(std::move(url)) {}

AudioFileDownloader::~AudioFileDownloader() = default;

void AudioFileDownloader::start(std::string_view httpMethod) {
    // shared_from_this() throws unless a shared_ptr already owns the object, which make() ensures.
    selfRef = shared_from_this();
    isExecuting = true;
    platform::URLRequest request(url, platform::URLRequest::CachePolicy::useProtocolCachePolicy,
                                 static_cast<double>(timeout));
    request.setHTTPMethod(std::string(httpMethod));
    for (const auto& [field, value] : headers) request.addValue(value, field);
    if (userAgent) request.addValue(*userAgent, "user-agent");
    // The method is compared in lower case, so "POST" and "post" both carry a body; for other
    // methods a body that was set is not sent. When both forms are set, body wins over bodyData.
    if (platform::lowercased(httpMethod) == "post") {
        if (body) {
            request.setHTTPBody(platform::Data::fromString(*body));
        } else if (bodyData) {
            request.setHTTPBody(*bodyData);
        }
    }
    if (!session) return;
    session->downloadTask(std::move(request))->resume();
}

void AudioFileDownloader::cancel() {
    // finish() may drop the last reference, so this local one keeps the object valid until the
    // method returns.
    auto keep = shared_from_this();
    if (session) session->invalidateAndCancel();
    finish();
}

// Wraps a failure in this class's own error domain. Without a description the error's user info
// stays empty.
void AudioFileDownloader::reportFailure(long code, std::optional<std::string> description, bool timedOut) {
    if (!handlerOnFailure) return;
    platform::Error::UserInfo info;
    if (description) info.emplace(std::string(platform::NSLocalizedDescriptionKey), platform::JSONNode(*description));
    handlerOnFailure(platform::Error(std::string(errorDomain), code, std::move(info)), timedOut);
}

// Gives the share done from 0 to 1: 25 of 100 bytes is 0.25, and 120 of 100 is held at 1. An
// expected size of zero or less has no meaningful share, so the result is empty.
std::optional<double> AudioFileDownloader::fraction(std::int64_t written, std::int64_t expected) {
    if (expected <= 0) return std::nullopt;
    return std::clamp(static_cast<double>(written) / static_cast<double>(expected), 0.0, 1.0);
}

void AudioFileDownloader::didWriteData(std::int64_t totalBytesWritten, std::int64_t totalBytesExpectedToWrite) {
    if (handlerOnProgress) handlerOnProgress(fraction(totalBytesWritten, totalBytesExpectedToWrite));
}

void AudioFileDownloader::didFinishDownloading(platform::net::URLSessionDownloadTask& task,
                                               const std::filesystem::path& location) {
    auto keep = shared_from_this();
    const auto response = task.response();
    const int status = response ? response->statusCode() : 0;
    if (!isSuccessStatus(status)) {
        // An error page is no audio: it never reaches the caller as the file.
        failedStatus_ = true;
        // The HTTP status doubles as the error code: a 404 gives code 404 and a message ending in
        // "(HTTP status 404)". The early return leaves selfRef set, to be released by didComplete.
        reportFailure(status, fmt::format(statusMessage, status), false);
        return;
    }
    // The handler runs synchronously while isExecuting is still true and the session still held.
    if (handlerOnSuccess) handlerOnSuccess(platform::URL::fileURL(location.string()));
    isExecuting = false;
    session.reset();
    // A completion event may still follow; without an error it only calls finish() again, which
    // does nothing on an empty selfRef.
    finish();
}

void AudioFileDownloader::didComplete(const std::optional<platform::Error>& error) {
    auto keep = shared_from_this();
    // A cancelled transfer ends without calling the failure handler.
    if (error && error->code() != cancelledCode && !failedStatus_) {
        // A file the download could not write (a full disk) is told by the
        // file's own error, which says why.
        const auto& under = error->underlyingError();
        if (under && under->domain() == platform::NSCocoaErrorDomain) {
            // The file error is passed on with its own domain and code, unlike the other failures,
            // which reportFailure wraps.
            if (handlerOnFailure) handlerOnFailure(*under, false);
        } else {
            // The code is 0 here, so the timedOut flag is what tells a timeout from other
            // transport errors.
            reportFailure(0, error->localizedDescription(), error->code() == timedOutCode);
        }
    }
    finish();
}

void AudioFileDownloader::finish() { selfRef.reset(); }

}  // namespace quorvo::recordings
