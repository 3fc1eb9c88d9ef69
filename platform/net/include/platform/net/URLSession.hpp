#pragma once
// The URL session: data and download tasks over the current transport.
// Completions run exactly once on the session's delegate queue (the shared
// session and sessions made without a queue use the pool, as the device
// does). A request's time-out (the session's `timeoutIntervalForRequest`
// unless the request sets its own) fails it with -1001: on the platform
// clock, or, where the transport meets a real network, in real time once
// nothing has come for that long. With the device's network path
// unsatisfied a request fails at once with -1009.
// A slow network is steered with setReplyDelay: each transfer's result
// reaches its task that much later on the platform clock, so a reply later
// than a time-out loses to it, as on a phone.
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "platform/concurrency/Clock.hpp"
#include "platform/concurrency/Executor.hpp"
#include "platform/concurrency/Task.hpp"
#include "platform/concurrency/TimerHandle.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/URLRequest.hpp"
#include "platform/net/HttpTransport.hpp"
#include "platform/net/URLCache.hpp"
#include "platform/net/URLError.hpp"
#include "platform/net/URLResponse.hpp"

namespace platform::net {

struct URLSessionConfiguration {
    double timeoutIntervalForRequest = 60;
    URLRequest::CachePolicy requestCachePolicy = URLRequest::CachePolicy::useProtocolCachePolicy;
    std::shared_ptr<URLCache> urlCache;  // none: nothing is cached
    std::vector<std::pair<std::string, std::string>> httpAdditionalHeaders;

    static URLSessionConfiguration defaultConfiguration();
    static URLSessionConfiguration ephemeral();
};

class URLSession;

class URLSessionTask : public std::enable_shared_from_this<URLSessionTask> {
public:
    enum class State { suspended, running, canceling, completed };
    virtual ~URLSessionTask() = default;

    void resume();
    /// Cancels; the completion gets -999 unless it already ran.
    void cancel();
    State state() const noexcept { return state_.load(); }
    std::uint64_t taskIdentifier() const noexcept { return identifier_; }
    const URLRequest& originalRequest() const noexcept { return request_; }

protected:
    URLSessionTask(std::shared_ptr<URLSession> session, URLRequest request, std::uint64_t identifier);
    virtual TransportRequest makeTransportRequest() = 0;
    virtual void deliver(TransportResult result) = 0;

    std::shared_ptr<URLSession> session_;
    URLRequest request_;

private:
    friend class URLSession;
    void finish(TransportResult result);

    std::uint64_t identifier_;
    std::atomic<State> state_{State::suspended};
    std::atomic<bool> finished_{false};
    std::mutex mutex_;
    std::shared_ptr<TransportCall> call_;
    std::optional<TimerHandle> timeout_;
    std::optional<TimerHandle> delayedReply_;
};

using DataCompletion = std::function<void(std::optional<Data>, std::optional<HTTPURLResponse>, std::optional<Error>)>;

class URLSessionDataTask final : public URLSessionTask {
public:
    URLSessionDataTask(std::shared_ptr<URLSession> session, URLRequest request, std::uint64_t identifier,
                       DataCompletion completion);

private:
    TransportRequest makeTransportRequest() override;
    void deliver(TransportResult result) override;
    DataCompletion completion_;
};

class URLSessionDownloadTask;

/// Delegate callbacks of download tasks, on the session's queue.
class URLSessionDelegate {
public:
    virtual ~URLSessionDelegate() = default;
    /// `location` is a temporary file, removed after this returns: move it.
    virtual void didFinishDownloadingTo(URLSession& session, URLSessionDownloadTask& task,
                                        const std::filesystem::path& location) {}
    virtual void didWriteData(URLSession& session, URLSessionDownloadTask& task, std::int64_t bytesWritten,
                              std::int64_t totalBytesWritten, std::int64_t totalBytesExpectedToWrite) {}
    virtual void didCompleteWithError(URLSession& session, URLSessionTask& task,
                                      const std::optional<Error>& error) {}
};

using DownloadCompletion =
    std::function<void(std::optional<std::filesystem::path>, std::optional<HTTPURLResponse>, std::optional<Error>)>;

class URLSessionDownloadTask final : public URLSessionTask {
public:
    URLSessionDownloadTask(std::shared_ptr<URLSession> session, URLRequest request, std::uint64_t identifier,
                           DownloadCompletion completion);
    std::optional<HTTPURLResponse> response() const;

private:
    TransportRequest makeTransportRequest() override;
    void deliver(TransportResult result) override;
    DownloadCompletion completion_;
    std::filesystem::path temporaryFile_;
    std::atomic<std::int64_t> lastWritten_{0};
    mutable std::mutex responseMutex_;
    std::optional<HTTPURLResponse> response_;
};

/// How long after a transfer ends its result reaches the task, on the
/// platform clock (zero, the default, at once), for requests whose URL path
/// starts with `pathPrefix` ("/": every one). Reset with the platform. A
/// caller that blocks its thread on the reply cannot wait on a manual clock
/// that only its own thread moves: leave its paths out.
void setReplyDelay(Clock::duration delay, std::string pathPrefix = "/");
Clock::duration replyDelay();
std::string replyDelayPath();

/// The longest time-out any request gets, in seconds (0, the default:
/// none): a request whose own is longer, or has none, gets this one. Reset
/// with the platform. Lets a journey against a stalled network end in
/// seconds rather than in the minute a request waits on a phone.
void setLongestRequestTimeout(double seconds);
double longestRequestTimeout();

class URLSession : public std::enable_shared_from_this<URLSession> {
public:
    /// The shared session (default configuration, no cache, pool queue).
    static std::shared_ptr<URLSession> shared();
    static std::shared_ptr<URLSession> make(URLSessionConfiguration configuration,
                                            std::shared_ptr<URLSessionDelegate> delegate = nullptr,
                                            std::shared_ptr<Executor> delegateQueue = nullptr);

    std::shared_ptr<URLSessionDataTask> dataTask(URLRequest request, DataCompletion completion);
    std::shared_ptr<URLSessionDataTask> dataTask(const URL& url, DataCompletion completion);
    /// A download into a temporary file; with a completion it is handed the
    /// file (removed after the completion returns), otherwise the delegate.
    std::shared_ptr<URLSessionDownloadTask> downloadTask(URLRequest request, DownloadCompletion completion = nullptr);

    /// Async form: the body and the HTTP response, or throws the error.
    Task<std::pair<Data, HTTPURLResponse>> data(URLRequest request);

    /// Cancels every running task; new tasks fail with -999.
    void invalidateAndCancel();

    const URLSessionConfiguration& configuration() const noexcept { return configuration_; }
    const std::shared_ptr<Executor>& delegateQueue() const noexcept { return queue_; }
    const std::shared_ptr<URLSessionDelegate>& delegate() const noexcept { return delegate_; }

private:
    friend class URLSessionTask;
    URLSession(URLSessionConfiguration configuration, std::shared_ptr<URLSessionDelegate> delegate,
               std::shared_ptr<Executor> queue);
    URLRequest prepared(URLRequest request) const;
    void track(const std::shared_ptr<URLSessionTask>& task);
    void untrack(URLSessionTask* task);

    URLSessionConfiguration configuration_;
    std::shared_ptr<URLSessionDelegate> delegate_;
    std::shared_ptr<Executor> queue_;
    std::atomic<std::uint64_t> nextIdentifier_{1};
    std::atomic<bool> invalidated_{false};
    std::mutex mutex_;
    std::vector<std::weak_ptr<URLSessionTask>> running_;
};

}  // namespace platform::net
