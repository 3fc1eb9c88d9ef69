/*
 * Runs HTTP requests as tasks that belong to a session. resume prepares the request, then lets
 * interceptors, the URL cache and finally the current transport answer it. The reply, the time-out
 * and cancel all compete in finish, where the first one wins and queues deliver on the session's
 * delegate queue. Tasks own their session, while the session tracks its tasks weakly. The shared
 * session, reply delay and longest time-out are process-wide and return to their defaults through
 * reset hooks.
 */
#include "platform/net/URLSession.hpp"

#include <fmt/core.h>

#include <algorithm>

#include "platform/concurrency/CheckedContinuation.hpp"
#include "platform/concurrency/Clock.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/PoolDonation.hpp"
#include "platform/concurrency/TimerHandle.hpp"
#include "platform/core/DeviceProfile.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/foundation/FileManager.hpp"

namespace platform::net {
namespace {

constexpr long resourceUnavailable = -1008;

bool isGet(const URLRequest& r) { return r.httpMethod() == "GET" || r.httpMethod() == "get"; }

/// The address an error about the request names ("" without one).
std::string failingURL(const URLRequest& r) { return r.url() ? r.url()->absoluteString() : std::string(); }

std::mutex& sharedMutex() {
    static std::mutex m;
    return m;
}
// Returns a reference to the static pointer itself, so the caller must hold sharedMutex for as
// long as it uses it.
std::shared_ptr<URLSession>& sharedSession() {
    static std::shared_ptr<URLSession> s;
    static const bool hooked = [] {
        registerResetHook("platform.net.sharedSession", [] {
            std::lock_guard lock(sharedMutex());
            s.reset();
        });
        return true;
    }();
    (void)hooked;
    return s;
}

struct ReplyDelay {
    std::mutex mutex;
    Clock::duration delay{0};
    std::string pathPrefix = "/";
};

ReplyDelay& replyDelayState() {
    static ReplyDelay state;
    // The static initialiser runs once, so the hook is registered once, on first use. The hooks of
    // the other states here work the same way.
    static const bool hooked = [] {
        registerResetHook("platform.net.replyDelay", [] {
            std::lock_guard lock(state.mutex);
            state.delay = Clock::duration::zero();
            state.pathPrefix.assign(1, '/');  // (g++ 12 misreads the copy of a literal here as an overflow)
        });
        return true;
    }();
    (void)hooked;
    return state;
}

struct TimeoutCap {
    std::mutex mutex;
    double seconds = 0;  // none
};

TimeoutCap& timeoutCapState() {
    static TimeoutCap state;
    static const bool hooked = [] {
        registerResetHook("platform.net.timeoutCap", [] {
            std::lock_guard lock(state.mutex);
            state.seconds = 0;
        });
        return true;
    }();
    (void)hooked;
    return state;
}

/// The delay a reply to `request` waits for (zero: none).
Clock::duration replyDelayFor(const URLRequest& request) {
    auto& state = replyDelayState();
    std::lock_guard lock(state.mutex);
    if (state.delay <= Clock::duration::zero()) return Clock::duration::zero();
    const std::string path = request.url() ? request.url()->path() : std::string();
    // A plain text prefix: "/api" also covers "/apiary". The stored prefix is never empty, so a
    // request without a URL, whose path is empty here, is not delayed.
    return path.starts_with(state.pathPrefix) ? state.delay : Clock::duration::zero();
}

}  // namespace

void setReplyDelay(Clock::duration delay, std::string pathPrefix) {
    auto& state = replyDelayState();
    std::lock_guard lock(state.mutex);
    // A negative delay counts as none, and an empty prefix means "/" so that it covers ordinary
    // paths.
    state.delay = std::max(delay, Clock::duration::zero());
    state.pathPrefix = pathPrefix.empty() ? "/" : std::move(pathPrefix);
}

Clock::duration replyDelay() {
    auto& state = replyDelayState();
    std::lock_guard lock(state.mutex);
    return state.delay;
}

std::string replyDelayPath() {
    auto& state = replyDelayState();
    std::lock_guard lock(state.mutex);
    return state.pathPrefix;
}

void setLongestRequestTimeout(double seconds) {
    auto& state = timeoutCapState();
    std::lock_guard lock(state.mutex);
    // Zero, a negative number or NaN removes the cap, as none of them is greater than zero.
    state.seconds = seconds > 0 ? seconds : 0;
}

double longestRequestTimeout() {
    auto& state = timeoutCapState();
    std::lock_guard lock(state.mutex);
    return state.seconds;
}

URLSessionConfiguration URLSessionConfiguration::defaultConfiguration() { return {}; }

URLSessionConfiguration URLSessionConfiguration::ephemeral() { return {}; }

// ---- tasks -----------------------------------------------------------------

URLSessionTask::URLSessionTask(std::shared_ptr<URLSession> session, URLRequest request, std::uint64_t identifier)
    : session_(std::move(session)), request_(std::move(request)), identifier_(identifier) {}

void URLSessionTask::resume() {
    State expected = State::suspended;
    // Only a suspended task starts. A second resume, or one after cancel, does nothing.
    if (!state_.compare_exchange_strong(expected, State::running)) return;
    // The callbacks below capture this pointer, so a started task lives until it ends even if its
    // creator lets go of it. The session's own list would not keep it alive.
    auto self = shared_from_this();
    if (session_->invalidated_) {
        // Early failures go through finish as well, so the caller hears of them on the delegate
        // queue just like a network reply.
        finish(TransportResult::failure(makeURLError(URLErrorCode::cancelled, failingURL(request_))));
        return;
    }
    if (readDeviceProfile([](const DeviceProfile& p) { return p.networkStatus; }) != NetworkPathStatus::satisfied) {
        finish(TransportResult::failure(makeURLError(URLErrorCode::notConnectedToInternet, failingURL(request_))));
        return;
    }
    // The prepared copy is what gets sent; request_ stays as given, and errors name its URL.
    URLRequest request = session_->prepared(request_);
    for (const auto& interceptor : interceptors()) {
        // The first interceptor to answer ends the request: later ones are not asked, and neither
        // the cache nor didReceive sees that answer.
        if (auto answer = interceptor->willSend(request)) {
            finish(std::move(*answer));
            return;
        }
    }

    // The URL cache serves data tasks of GET requests.
    const auto& cache = session_->configuration().urlCache;
    // The cast keeps out download tasks, whose result is a file and not a body in memory.
    if (cache && isGet(request) && dynamic_cast<URLSessionDataTask*>(this)) {
        auto policy = request.cachePolicy();
        // On a request this policy means "no choice made", so the session's policy applies. If
        // that is the same one, freshness decides.
        if (policy == URLRequest::CachePolicy::useProtocolCachePolicy)
            policy = session_->configuration().requestCachePolicy;
        // This policy skips only the lookup; the new response is still stored when it arrives.
        if (policy != URLRequest::CachePolicy::reloadIgnoringLocalCacheData) {
            auto cached = cache->cachedResponse(request);
            // Only the protocol policy asks for freshness. An entry with max-age=60 that is 90
            // seconds old sends the request to the transport under that policy, but is served
            // under returnCacheDataDontLoad.
            bool usable = cached && (policy != URLRequest::CachePolicy::useProtocolCachePolicy ||
                                     URLCache::isFresh(*cached, Clock::wallNow()));
            if (usable) {
                finish(TransportResult{cached->response, cached->data, std::nullopt});
                return;
            }
            if (policy == URLRequest::CachePolicy::returnCacheDataDontLoad) {
                finish(TransportResult::failure(makeURLError(resourceUnavailable, failingURL(request_))));
                return;
            }
        }
    }

    // The task type adds its file target and progress callback here; the request itself is filled
    // in below.
    TransportRequest transportRequest = makeTransportRequest();
    // The completion reads the request sent (cache, interceptors) from one
    // shared copy.
    auto sent = std::make_shared<const URLRequest>(std::move(request));
    transportRequest.request = *sent;
    const auto transport = currentTransport();
    {
        std::lock_guard lock(mutex_);
        // A transport on a real network times the transfer itself, in real
        // time; the clock still times a reply held back on it.
        const bool timed = !transport->timesOutItself() || replyDelayFor(*sent) > Clock::duration::zero();
        // An interval of zero or less sets no timer.
        if (timed && sent->timeoutInterval() > 0) {
            timeout_ = Clock::scheduleAfter(Clock::fromSeconds(sent->timeoutInterval()), [self] {
                std::shared_ptr<TransportCall> call;
                {
                    std::lock_guard lock(self->mutex_);
                    // Copied out so that cancel runs without mutex_, which finish also takes. It
                    // is still null if the timer fires before start has returned.
                    call = self->call_;
                }
                if (call) call->cancel();
                self->finish(
                    TransportResult::failure(makeURLError(URLErrorCode::timedOut, failingURL(self->request_))));
            });
        }
    }
    // Called without mutex_, because the completion may run before start returns, and both finish
    // and the delayed path lock it.
    auto call = transport->start(std::move(transportRequest),
                                          [self, sent = std::move(sent)](TransportResult result) {
                                              const URLRequest& request = *sent;
                                              // An HTTP status such as 500 is a response, not an
                                              // error, and gets this far; the cache itself then
                                              // accepts only status 200.
                                              if (!result.error && result.response) {
                                                  const auto& cache = self->session_->configuration().urlCache;
                                                  if (cache && isGet(request) &&
                                                      dynamic_cast<URLSessionDataTask*>(self.get())) {
                                                      cache->storeCachedResponse(
                                                          CachedURLResponse{*result.response, result.body,
                                                                            Clock::wallNow()},
                                                          request);
                                                  }
                                              }
                                              // The list is read afresh, so an interceptor added
                                              // after sending still sees the reply. It sees it on
                                              // arrival, before any delay.
                                              for (const auto& interceptor : interceptors())
                                                  interceptor->didReceive(request, result);
                                              // The delay starts when the reply arrives, the
                                              // time-out when the request is sent. With a 3 second
                                              // time-out, a reply that arrives after 1 second and
                                              // is held for 5 would be due at 6, so the task times
                                              // out at 3.
                                              const auto delay = replyDelayFor(request);
                                              if (delay <= Clock::duration::zero()) {
                                                  self->finish(std::move(result));
                                                  return;
                                              }
                                              // A slow network: the reply comes later, and a time-out
                                              // or a cancel before it wins (finish runs once).
                                              auto reply = Clock::scheduleAfter(
                                                  delay, [self, result = std::move(result)]() mutable {
                                                      self->finish(std::move(result));
                                                  });
                                              // finish sets finished_ before it takes this lock.
                                              // Either the flag is seen here and the reply is
                                              // cancelled, or finish comes later and finds the
                                              // stored handle to cancel.
                                              std::lock_guard lock(self->mutex_);
                                              if (self->finished_) {
                                                  reply.cancel();
                                              } else {
                                                  self->delayedReply_ = std::move(reply);
                                              }
                                          });
    std::lock_guard lock(mutex_);
    call_ = std::move(call);
    // finish may already have run and found call_ empty; the call is then dropped here instead of
    // being held for the rest of the task's life.
    if (finished_) call_.reset();
}

void URLSessionTask::cancel() {
    // A task that was never resumed can be cancelled too: its completion gets the cancelled error,
    // and the changed state blocks a later resume.
    if (finished_) return;
    state_ = State::canceling;
    std::shared_ptr<TransportCall> call;
    {
        std::lock_guard lock(mutex_);
        call = call_;
    }
    // Without a call yet, the transport may still go on, but its result is dropped because finish
    // has already run.
    if (call) call->cancel();
    finish(TransportResult::failure(makeURLError(URLErrorCode::cancelled, failingURL(request_))));
}

void URLSessionTask::finish(TransportResult result) {
    // The exchange picks one winner among reply, time-out and cancel; a result that comes later is
    // discarded, so deliver is queued once per task.
    if (finished_.exchange(true)) return;
    {
        std::lock_guard lock(mutex_);
        if (timeout_) timeout_->cancel();
        timeout_.reset();
        if (delayedReply_) delayedReply_->cancel();
        delayedReply_.reset();
        // Letting go of the call here also breaks the loop in which the task holds the call and
        // the call's completion holds the task.
        call_.reset();
    }
    state_ = State::completed;
    // Locks the session's mutex, so finish must not be called by a thread that holds it.
    session_->untrack(this);
    auto self = shared_from_this();
    // On the network thread, a delegate queue on the pool gets the job run
    // by that thread once it has returned from here (nothing here waits for it).
    PoolDonation::Window window;
    session_->delegateQueue()->enqueue([self, result = std::move(result)]() mutable {
        self->deliver(std::move(result));
    });
}

URLSessionDataTask::URLSessionDataTask(std::shared_ptr<URLSession> session, URLRequest request,
                                       std::uint64_t identifier, DataCompletion completion)
    : URLSessionTask(std::move(session), std::move(request), identifier), completion_(std::move(completion)) {}

// No file target is set, so the transport returns the body in memory.
TransportRequest URLSessionDataTask::makeTransportRequest() { return TransportRequest{}; }

void URLSessionDataTask::deliver(TransportResult result) {
    // Moved out first, so whatever the callback captured is released when this function ends and
    // not when the task dies.
    auto completion = std::move(completion_);
    if (!completion) return;
    if (result.error) {
        // The response is passed along with the error, in case headers had arrived before the
        // failure.
        completion(std::nullopt, result.response, std::move(result.error));
    } else {
        completion(std::move(result.body), std::move(result.response), std::nullopt);
    }
}

URLSessionDownloadTask::URLSessionDownloadTask(std::shared_ptr<URLSession> session, URLRequest request,
                                               std::uint64_t identifier, DownloadCompletion completion)
    : URLSessionTask(std::move(session), std::move(request), identifier), completion_(std::move(completion)) {}

std::optional<HTTPURLResponse> URLSessionDownloadTask::response() const {
    // Needed because deliver writes the value on the delegate queue while any thread may ask. It
    // is empty until then.
    std::lock_guard lock(responseMutex_);
    return response_;
}

TransportRequest URLSessionDownloadTask::makeTransportRequest() {
    std::filesystem::path tmp = FileManager::temporaryDirectory();
    std::error_code ec;
    std::filesystem::create_directories(tmp, ec);
    // The address separates tasks alive at the same time, and the identifier separates a later
    // task of the same session that reuses an address.
    temporaryFile_ = tmp / fmt::format("CFNetworkDownload_{}_{}.tmp", reinterpret_cast<std::uintptr_t>(this),
                                       taskIdentifier());
    TransportRequest r;
    r.downloadTo = temporaryFile_;
    // Weak, because the transport request may live inside the call that the task holds; a strong
    // pointer would tie the two together. Once locked, self also keeps the captured this valid.
    std::weak_ptr<URLSessionTask> weak = weak_from_this();
    r.progress = [weak, this](std::int64_t written, std::int64_t expected) {
        auto self = weak.lock();
        if (!self || !session_->delegate()) return;
        // written is a running total, so the exchange gives the step since the last report: 100
        // followed by 250 yields a delta of 150.
        std::int64_t delta = written - lastWritten_.exchange(written);
        session_->delegateQueue()->enqueue([self, this, delta, written, expected] {
            session_->delegate()->didWriteData(*session_, *this, delta, written, expected);
        });
    };
    return r;
}

void URLSessionDownloadTask::deliver(TransportResult result) {
    {
        std::lock_guard lock(responseMutex_);
        // Stored before any callback runs, so a callback can already call response().
        response_ = result.response;
    }
    auto cleanup = [this] {
        std::error_code ec;
        // The path is empty when the task ended before it reached the transport. A file that does
        // not exist is no error.
        if (!temporaryFile_.empty()) std::filesystem::remove(temporaryFile_, ec);
    };
    // A completion takes precedence: when there is one, the delegate gets no finishing calls.
    if (completion_) {
        auto completion = std::move(completion_);
        if (result.error) {
            cleanup();
            completion(std::nullopt, result.response, std::move(result.error));
        } else {
            // The downloaded file lasts only until the callback returns; a receiver that wants to
            // keep it must move or copy it before then.
            completion(temporaryFile_, result.response, std::nullopt);
            cleanup();
        }
        return;
    }
    if (auto delegate = session_->delegate()) {
        // On success the file is offered first, then removed, and the closing call comes last. On
        // failure only the closing call is made.
        if (!result.error) delegate->didFinishDownloadingTo(*session_, *this, temporaryFile_);
        cleanup();
        delegate->didCompleteWithError(*session_, *this, result.error);
    } else {
        cleanup();
    }
}

// ---- session ---------------------------------------------------------------

URLSession::URLSession(URLSessionConfiguration configuration, std::shared_ptr<URLSessionDelegate> delegate,
                       std::shared_ptr<Executor> queue)
    : configuration_(std::move(configuration)), delegate_(std::move(delegate)), queue_(std::move(queue)) {
    // Guarantees a queue, since finish uses it without a check.
    if (!queue_) queue_ = GlobalExecutor::sharedPtr();
}

std::shared_ptr<URLSession> URLSession::shared() {
    std::lock_guard lock(sharedMutex());
    auto& s = sharedSession();
    // Made again after a reset. Tasks of the earlier session keep that one alive until they are
    // gone.
    if (!s) s = make(URLSessionConfiguration::defaultConfiguration());
    return s;
}

std::shared_ptr<URLSession> URLSession::make(URLSessionConfiguration configuration,
                                             std::shared_ptr<URLSessionDelegate> delegate,
                                             std::shared_ptr<Executor> delegateQueue) {
    return std::shared_ptr<URLSession>(
        new URLSession(std::move(configuration), std::move(delegate), std::move(delegateQueue)));
}

// Works on its own copy, in a fixed order: missing headers, default time-out, then the cap, so
// that the cap also limits the session's time-out. With a cap of 10, a time-out of 30 or of 0
// (none) becomes 10, and 5 stays 5. A time-out set explicitly to the default value cannot be told
// from an untouched one and takes the session's.
URLRequest URLSession::prepared(URLRequest request) const {
    for (const auto& [name, value] : configuration_.httpAdditionalHeaders) {
        // A header already on the request wins over the session's.
        if (!request.value(name)) request.setValue(value, name);
    }
    // A request that keeps the default time-out takes the session's.
    if (request.timeoutInterval() == URLRequest::defaultTimeoutInterval)
        request.setTimeoutInterval(configuration_.timeoutIntervalForRequest);
    if (const double cap = longestRequestTimeout();
        cap > 0 && (request.timeoutInterval() <= 0 || request.timeoutInterval() > cap))
        request.setTimeoutInterval(cap);
    return request;
}

void URLSession::track(const std::shared_ptr<URLSessionTask>& task) {
    std::lock_guard lock(mutex_);
    std::erase_if(running_, [](const auto& w) { return w.expired(); });
    // Stored weakly: each task owns its session, so a strong entry would keep both alive for good.
    // Entries of dead tasks are cleared on each call.
    running_.push_back(task);
}

void URLSession::untrack(URLSessionTask* task) {
    std::lock_guard lock(mutex_);
    std::erase_if(running_, [task](const auto& w) {
        auto t = w.lock();
        return !t || t.get() == task;
    });
}

std::shared_ptr<URLSessionDataTask> URLSession::dataTask(URLRequest request, DataCompletion completion) {
    // The task holds a shared pointer to the session, so a session in use outlives the caller's
    // own reference. Nothing is sent until resume is called.
    auto task = std::make_shared<URLSessionDataTask>(shared_from_this(), std::move(request),
                                                     nextIdentifier_++, std::move(completion));
    track(task);
    return task;
}

std::shared_ptr<URLSessionDataTask> URLSession::dataTask(const URL& url, DataCompletion completion) {
    return dataTask(URLRequest(url), std::move(completion));
}

std::shared_ptr<URLSessionDownloadTask> URLSession::downloadTask(URLRequest request, DownloadCompletion completion) {
    auto task = std::make_shared<URLSessionDownloadTask>(shared_from_this(), std::move(request),
                                                         nextIdentifier_++, std::move(completion));
    track(task);
    return task;
}

Task<std::pair<Data, HTTPURLResponse>> URLSession::data(URLRequest request) {
    auto self = shared_from_this();
    // Captures by reference, which works because these locals sit in the coroutine frame until the
    // awaited continuation resumes.
    auto body = [&](CheckedThrowingContinuation<std::pair<Data, HTTPURLResponse>> continuation) {
        // The handle is dropped right after resume; the task's own callbacks keep it alive.
        self->dataTask(std::move(request),
                       [continuation](std::optional<Data> data, std::optional<HTTPURLResponse> response,
                                      std::optional<Error> error) {
                           if (error) {
                               continuation.resumeThrowing(std::move(*error));
                           } else if (!response) {
                               // An answer with neither error nor response can come from an
                               // interceptor; the pair needs a response, so it is reported as an
                               // error. Missing data merely becomes an empty body.
                               continuation.resumeThrowing(makeURLError(URLErrorCode::badServerResponse));
                           } else {
                               continuation.resume(std::make_pair(data.value_or(Data{}), std::move(*response)));
                           }
                       })
            ->resume();
    };
    co_return co_await withCheckedThrowingContinuation<std::pair<Data, HTTPURLResponse>>("URLSession.data", body);
}

void URLSession::invalidateAndCancel() {
    // Set before the tasks are collected, so one that is resumed afterwards fails with the
    // cancelled error.
    invalidated_ = true;
    std::vector<std::shared_ptr<URLSessionTask>> tasks;
    {
        std::lock_guard lock(mutex_);
        for (auto& w : running_)
            if (auto t = w.lock()) tasks.push_back(t);
    }
    // Done after the lock is released, since cancel leads through finish to untrack, which takes
    // the same mutex.
    for (auto& t : tasks) t->cancel();
}

}  // namespace platform::net
