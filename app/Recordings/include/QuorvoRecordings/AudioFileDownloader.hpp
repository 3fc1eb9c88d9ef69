#pragma once
// One file downloaded over HTTP(S) into a temporary file by a download task
// of its own URL session, with progress, success and failure reported
// through closures. The recordings store makes one per call whose audio it
// fetches (`RecordingsManager::Downloader`), sets the handlers and starts it
// with "GET"; the downloader keeps itself alive (`selfRef`) while its task
// runs, so the caller need not hold it.
//
//   auto downloader = AudioFileDownloader::make(url);
//   downloader->handlerOnSuccess = [](const platform::URL& file) { copy(file); };
//   downloader->start("GET");
//   ...
//   downloader->cancel();   // no handler runs
//
// Outcomes, each on the main queue (the session's delegate queue):
// - success: a 2xx reply whose body is in the temporary file; the file is
//   removed when `handlerOnSuccess` returns, so the handler copies it. The
//   downloader then lets go of itself and its session; it serves one
//   download.
// - failure: `handlerOnFailure` with an error of domain
//   "RecordingsManager.Downloader" and the time-out flag. A transport error
//   has code 0 and the platform's description (the flag is true for -1001);
//   a reply outside 2xx has the HTTP status as code, and its body is never
//   handed on as the file. A body that could not be written (a full disk)
//   fails with the platform's file error instead (NSCocoaErrorDomain, 640
//   for a full disk), which says why.
// - cancellation (-999, `invalidateAndCancel` on `session`): no handler.
//   `handlerOnCancelled` is kept for the owner and never called here.
// - progress: bytes received divided by bytes expected, at most 1; none
//   (indeterminate) while the reply names no length.
//
// Main thread only.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Data.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/URL.hpp"

namespace platform::net {
class URLSession;
class URLSessionDownloadTask;
}  // namespace platform::net

namespace quorvo::recordings {

class AudioFileDownloader : public std::enable_shared_from_this<AudioFileDownloader> {
    struct Private {};

public:
    static constexpr std::string_view errorDomain = "RecordingsManager.Downloader";
    static constexpr long cancelledCode = -999;
    static constexpr long timedOutCode = -1001;
    static constexpr int defaultTimeout = 30;

    /// A downloader for `url` with a session of the default configuration
    /// whose delegate calls arrive on the main queue.
    static std::shared_ptr<AudioFileDownloader> make(platform::URL url);
    AudioFileDownloader(Private, platform::URL url);
    ~AudioFileDownloader();
    AudioFileDownloader(const AudioFileDownloader&) = delete;
    AudioFileDownloader& operator=(const AudioFileDownloader&) = delete;

    /// Sent with a POST, as UTF-8; wins over `bodyData`.
    std::optional<std::string> body;
    /// Sent with a POST when `body` is absent.
    std::optional<platform::Data> bodyData;
    /// Added to the request (adding, not replacing).
    std::map<std::string, std::string> headers;
    /// The request's time-out, seconds.
    int timeout = defaultTimeout;
    std::optional<platform::URL> url;
    /// Sent as "user-agent" when present.
    std::optional<std::string> userAgent;

    std::function<void()> handlerOnCancelled;
    std::function<void(const platform::Error& error, bool timedOut)> handlerOnFailure;
    /// The fraction done, or none while the length is unknown.
    std::function<void(std::optional<double> fraction)> handlerOnProgress;
    /// The temporary file, valid only during the call.
    std::function<void(const platform::URL& file)> handlerOnSuccess;

    bool isExecuting = false;
    std::shared_ptr<AudioFileDownloader> selfRef;
    std::shared_ptr<platform::net::URLSession> session;

    /// Builds the request (method, time-out, headers, user agent, the body
    /// of a POST) and resumes a download task; without a session (after a
    /// success) nothing is sent.
    void start(std::string_view httpMethod);
    /// Invalidates and cancels the session (no handler runs afterwards) and
    /// stops holding itself, so that an owner that forgets it frees it.
    void cancel();
    /// `handlerOnFailure` (when set) with an error of this domain: `code`,
    /// and `description` as localised description when given.
    void reportFailure(long code, std::optional<std::string> description, bool timedOut);

    // The session's delegate calls (on the main queue).
    void didFinishDownloading(platform::net::URLSessionDownloadTask& task, const std::filesystem::path& location);
    void didWriteData(std::int64_t totalBytesWritten, std::int64_t totalBytesExpectedToWrite);
    void didComplete(const std::optional<platform::Error>& error);

    /// The fraction for a progress report: none when `expected` is unknown
    /// (not positive), else written / expected, within 0 and 1.
    static std::optional<double> fraction(std::int64_t written, std::int64_t expected);

private:
    /// The end of the task: the downloader stops holding itself.
    void finish();
    /// Set once a reply outside 2xx has been reported.
    bool failedStatus_ = false;
};

}  // namespace quorvo::recordings
