// The libcurl transport: one multi handle driven through its socket
// interface. The thread that starts a transfer adds it and lets curl send the
// request at once (as a plain easy handle would); a network thread waits on
// the sockets with epoll and finishes transfers as their replies come in.
// Starting a transfer does not wake that thread: when the transfer's deadline
// comes before the thread's wait ends, it sets the thread's alarm (a timer
// descriptor in the epoll set) to go off then; the reply, as a rule, comes
// first. The multi handle is only ever touched under `mutex_`. TLS peer and host
// verification are always on.
//
// When a finished transfer's completion hands a job to the pool (a session
// whose delegate queue is the global executor), the network thread runs that
// job itself instead of waking a pool worker for it. Meanwhile the sockets
// must not go unwatched: if transfers are still in flight, or one is started
// while the job runs, a relief thread (kept waiting for that) takes over the
// epoll loop, and the first thread waits in its place once done.
//
// libcurl itself is opened by the network thread when the first transfer
// starts: the transfers started meanwhile wait for it there, and their
// callers do not wait for the loader.
//
// A transfer fails with the platform's time-out error once nothing has been
// sent or received for its request's time-out: libcurl bounds the
// connection's set-up (TCP and TLS) with it, and the loop watches every
// running transfer's last byte. While it runs, the transfer tells waits on
// outside work (a test's or the host's settle) how long it may still take.
//
// Connections stay open between requests, as the platform's session keeps
// them: the multi handle's connection cache holds up to kMaxCachedConnections
// idle connections (a few per host), and a finished transfer's easy handle is
// kept for the next one, with its buffers and the options every transfer
// sets alike; the next transfer sets only those that are its own, and keeps
// the handle's list of header lines when its fields are the same (an app
// sends the same few with every request).
#include <cerrno>
#include <curl/curl.h>
#include <fmt/core.h>
#include <openssl/x509v3.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_set>

#include <strings.h>

#include "platform/foundation/FileManager.hpp"
#include "CurlLibrary.hpp"
#include "platform/concurrency/PoolDonation.hpp"
#include "platform/concurrency/Runtime.hpp"
#include "platform/core/NetworkPolicy.hpp"
#include "platform/net/HttpTransport.hpp"
#include "platform/net/URLError.hpp"

namespace platform::net {
namespace {

std::mutex& caMutex() {
    static std::mutex m;
    return m;
}
// The CA file trusted, and what tells that it has been written.
struct TrustedCA {
    std::filesystem::path file;
    std::function<void()> untilWritten;
    std::once_flag written;

    void waitUntilWritten() {
        if (!untilWritten) return;
        std::call_once(written, [this] {
            try {
                untilWritten();
            } catch (...) {
                // Not written: the handshakes fail their verification.
            }
        });
    }
};
// Held as a shared snapshot: every transfer reads it, without a copy.
std::shared_ptr<TrustedCA>& caFileSetting() {
    static std::shared_ptr<TrustedCA> ca;
    return ca;
}
std::shared_ptr<TrustedCA> caFileSnapshot() {
    std::lock_guard lock(caMutex());
    return caFileSetting();
}

long errorCodeFor(CURLcode code) {
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT: return URLErrorCode::timedOut;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY: return URLErrorCode::cannotFindHost;
        case CURLE_COULDNT_CONNECT: return URLErrorCode::cannotConnectToHost;
        case CURLE_URL_MALFORMAT: return URLErrorCode::badURL;
        case CURLE_UNSUPPORTED_PROTOCOL: return URLErrorCode::unsupportedURL;
        case CURLE_PEER_FAILED_VERIFICATION: return URLErrorCode::serverCertificateUntrusted;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE: return URLErrorCode::secureConnectionFailed;
        case CURLE_GOT_NOTHING:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE: return URLErrorCode::networkConnectionLost;
        case CURLE_WRITE_ERROR: return URLErrorCode::cannotWriteToFile;
        case CURLE_WEIRD_SERVER_REPLY: return URLErrorCode::badServerResponse;
        default: return URLErrorCode::unknown;
    }
}

std::string trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return std::string(s);
}

// Idle connections kept for reuse, over all hosts. libcurl's default, four
// per running transfer, would close the connection to one backend whenever
// the app talks to four others in between.
constexpr long kMaxCachedConnections = 32;
// Easy handles kept for the next transfers.
constexpr std::size_t kSpareHandles = 8;
// Threads that may take the epoll loop in turn while others run completions.
constexpr std::size_t kMaxNetworkThreads = 4;

class CurlTransportImpl;

struct Transfer {
    TransportRequest request;
    TransportCompletion done;
    CURL* easy = nullptr;
    std::string url;
    std::string bodyBytes;
    Data received;
    std::vector<HTTPURLResponse::HeaderField> responseHeaders;
    FILE* file = nullptr;
    bool fileFailed = false;
    int fileErrno = 0;  // why the downloaded file could not be written (ENOSPC: a full disk)
    std::atomic<bool> cancelled{false};
    // Keeps a test's settle waiting until the result has been posted.
    Runtime::ExternalWork work = Runtime::beginExternalWork();
    // The request's time-out: the transfer fails once nothing has been sent
    // or received for this long (zero: never), counted from the last byte.
    std::chrono::steady_clock::duration idleLimit{0};
    std::chrono::steady_clock::time_point lastActivity;
    std::chrono::steady_clock::time_point lastPromise;
    curl_off_t seenDown = 0;
    curl_off_t seenUp = 0;

    std::chrono::steady_clock::time_point idleDeadline() const {
        return idleLimit > idleLimit.zero() ? lastActivity + idleLimit : std::chrono::steady_clock::time_point::max();
    }
    // Bytes moved: the time-out starts again, and waits on the work are
    // told it still lives (at most once a second).
    void noteActivity() {
        lastActivity = std::chrono::steady_clock::now();
        if (idleLimit > idleLimit.zero() && lastActivity - lastPromise >= std::chrono::seconds(1)) promiseEnd();
    }
    // The transfer ends, or shows life again, within its time-out (and the
    // time its result takes to be handed on).
    void promiseEnd() {
        lastPromise = lastActivity;
        work.expectWithin(idleLimit + std::chrono::seconds(10));
    }

    ~Transfer() {
        if (file) std::fclose(file);
    }
};

class CurlCall : public TransportCall {
public:
    CurlCall(std::weak_ptr<CurlTransportImpl> owner, std::shared_ptr<Transfer> transfer)
        : owner_(std::move(owner)), transfer_(std::move(transfer)) {}
    void cancel() override;

private:
    std::weak_ptr<CurlTransportImpl> owner_;
    std::weak_ptr<Transfer> transfer_;
};

// The server's certificate must name its host in subjectAltName, as current
// clients require: libcurl matches the host against those names, but takes
// the subject's common name instead when the certificate has none. A
// certificate without a DNS or IP name there is refused before that.
int requireSubjectAltName(int verified, X509_STORE_CTX* store) {
    if (!verified || X509_STORE_CTX_get_error_depth(store) != 0) return verified;
    X509* certificate = X509_STORE_CTX_get_current_cert(store);
    auto* names = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr));
    bool named = false;
    for (int i = 0; names && i < sk_GENERAL_NAME_num(names); ++i) {
        const int type = sk_GENERAL_NAME_value(names, i)->type;
        named = named || type == GEN_DNS || type == GEN_IPADD;
    }
    GENERAL_NAMES_free(names);
    if (named) return 1;
    X509_STORE_CTX_set_error(store, X509_V_ERR_HOSTNAME_MISMATCH);
    return 0;
}

// libcurl's hook on each connection's TLS context, after its own set-up
// (which asked for the peer's verification without a callback).
CURLcode onTLSContext(CURL*, void* context, void* library) {
    static_cast<const detail::CurlLibrary*>(library)->SSL_CTX_set_verify(static_cast<SSL_CTX*>(context),
                                                                          SSL_VERIFY_PEER, requireSubjectAltName);
    return CURLE_OK;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    if (t->cancelled) return 0;
    t->noteActivity();
    if (t->file) {
        if (std::fwrite(data, 1, n, t->file) != n) {
            t->fileFailed = true;
            t->fileErrno = errno;
            return 0;
        }
    } else {
        t->received.append(reinterpret_cast<const std::uint8_t*>(data), n);
    }
    return n;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    t->noteActivity();
    std::string_view line(data, n);
    if (line.starts_with("HTTP/")) {
        t->responseHeaders.clear();  // a new response (redirect or 100-continue)
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
        t->responseHeaders.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
    }
    return n;
}

int onProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
    auto* t = static_cast<Transfer*>(user);
    if (t->cancelled) return 1;
    // The request's body going out counts as life too.
    if (ulnow != t->seenUp || dlnow != t->seenDown) {
        t->seenUp = ulnow;
        t->seenDown = dlnow;
        t->noteActivity();
    }
    if (t->request.progress && dlnow > 0) t->request.progress(dlnow, dltotal > 0 ? dltotal : -1);
    return 0;
}

class CurlTransportImpl : public HttpTransport, public std::enable_shared_from_this<CurlTransportImpl> {
public:
    CurlTransportImpl() = default;

    ~CurlTransportImpl() override {
        bool opened = false;
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            opened = wakeup_ >= 0;  // the network thread opens it, under the lock
        }
        reliefCalled_.notify_all();
        if (opened) wake();
        for (auto& thread : threads_) thread.join();
        if (multi_) {
            for (auto& [easy, t] : active_) {
                curl_->curl_multi_remove_handle(multi_, easy);
                curl_->curl_easy_cleanup(easy);
            }
            for (CURL* easy : retired_) {
                curl_->curl_multi_remove_handle(multi_, easy);
                curl_->curl_easy_cleanup(easy);
            }
            for (CURL* easy : spare_) curl_->curl_easy_cleanup(easy);
            curl_->curl_multi_cleanup(multi_);
            for (auto& [easy, kept] : settings_) {
                if (kept.headers) curl_->curl_slist_free_all(kept.headers);
            }
        }
        if (wakeup_ >= 0) ::close(wakeup_);
        if (alarm_ >= 0) ::close(alarm_);
        if (epoll_ >= 0) ::close(epoll_);
    }

    bool timesOutItself() const noexcept override { return true; }

    std::shared_ptr<TransportCall> start(TransportRequest request, TransportCompletion done) override {
        auto transfer = std::make_shared<Transfer>();
        transfer->request = std::move(request);
        transfer->done = std::move(done);
        Finished finished;
        {
            std::lock_guard lock(mutex_);
            std::optional<Error> failure = check(*transfer);
            if (!failure && !multi_ && !loadFailure_) {
                // The first transfers wait for libcurl, loaded by the network
                // thread: the caller goes on meanwhile (its loader's work is
                // tens of ms, some thirty libraries).
                pending_.push_back(transfer);
                if (!loading_) {
                    loading_ = true;
                    threads_.emplace_back([this] { loadThenLoop(); });
                }
                return std::make_shared<CurlCall>(weak_from_this(), transfer);
            }
            if (!failure) failure = loadFailure_;
            if (!failure) failure = setUp(*transfer);
            if (failure) {
                finished.emplace_back(transfer, TransportResult::failure(std::move(*failure)));
            } else {
                active_[transfer->easy] = transfer;
                curl_->curl_multi_add_handle(multi_, transfer->easy);
                // The request goes out from this thread now; the network
                // thread sees its socket in the epoll set when it waits.
                driveLocked(CURL_SOCKET_TIMEOUT, 0, finished);
                releaseRetiredLocked();
                // A deadline before the network thread's wait ends: the alarm
                // wakes it then (the reply, as a rule, wakes it long before).
                if (const auto due = std::min(timerDeadline_, transfer->idleDeadline());
                    due < waitingUntil_ && due < alarmAt_) {
                    alarmLocked(due);
                }
                // The loop's thread is running a completion's job: another
                // one watches the sockets meanwhile.
                if (!owned_ && !active_.empty()) callReliefLocked();
            }
        }
        // Failures found here are reported on this thread; a completion's
        // job never runs inside start().
        for (auto& [t, result] : finished) report(*t, std::move(result));
        return std::make_shared<CurlCall>(weak_from_this(), transfer);
    }

    void cancel(const std::shared_ptr<Transfer>& transfer) {
        transfer->cancelled = true;
        std::lock_guard lock(mutex_);
        std::erase(pending_, transfer);
        if (transfer->easy && active_.erase(transfer->easy)) {
            curl_->curl_multi_remove_handle(multi_, transfer->easy);
            recycle(transfer->easy);
            transfer->easy = nullptr;
        }
    }

private:
    using Clock = std::chrono::steady_clock;
    using Finished = std::vector<std::pair<std::shared_ptr<Transfer>, TransportResult>>;

    /// The network thread's start: loads libcurl (outside the lock), starts
    /// the transfers that waited for it, then runs the epoll loop. When
    /// libcurl cannot be used they fail, as does every later transfer.
    void loadThenLoop() {
        const char* why = "libcurl cannot be loaded";
        const auto* curl = detail::curlLibrary(&why);
        // The first handshakes wait here, not under the lock, for a CA file
        // still being written.
        if (auto ca = caFileSnapshot()) ca->waitUntilWritten();
        Finished finished;
        std::unique_lock lock(mutex_);
        loading_ = false;
        if (stopping_) return;
        auto pending = std::move(pending_);
        pending_.clear();
        loadFailure_ = curl ? openLocked(curl) : makeURLError(URLErrorCode::unknown, "", why);
        for (auto& transfer : pending) {
            auto failure = loadFailure_ ? loadFailure_ : setUp(*transfer);
            if (failure) {
                finished.emplace_back(transfer, TransportResult::failure(std::move(*failure)));
            } else {
                active_[transfer->easy] = transfer;
                curl_->curl_multi_add_handle(multi_, transfer->easy);
            }
        }
        if (!loadFailure_) {
            driveLocked(CURL_SOCKET_TIMEOUT, 0, finished);
            releaseRetiredLocked();
            owned_ = true;  // by this thread, from here on
        }
        lock.unlock();
        for (auto& [t, result] : finished) report(*t, std::move(result));
        // This frame lasts as long as the loop: what it holds of the
        // transfers goes now, or a cancelled one would outlive its cancel
        // (and a test's settle would wait for it for ever).
        finished.clear();
        pending.clear();
        if (!loadFailure_) loop(true);
    }

    /// Makes the multi handle and the descriptors the loop waits on.
    std::optional<Error> openLocked(const detail::CurlLibrary* curl) {
        curl_ = curl;
        epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
        wakeup_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        alarm_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
        if (epoll_ < 0 || wakeup_ < 0 || alarm_ < 0) {
            return makeURLError(URLErrorCode::unknown, "", "no event descriptors left");
        }
        for (int fd : {wakeup_, alarm_}) {
            epoll_event event{};
            event.events = EPOLLIN;
            event.data.fd = fd;
            ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
        }
        CURLM* multi = curl_->curl_multi_init();
        if (!multi) return makeURLError(URLErrorCode::unknown, "", "libcurl could not make a multi handle");
        curl_->curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, kMaxCachedConnections);
        curl_->curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, onSocket);
        curl_->curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
        curl_->curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, onTimer);
        curl_->curl_multi_setopt(multi, CURLMOPT_TIMERDATA, this);
        multi_ = multi;
        return std::nullopt;
    }

    /// Gets a thread to take the epoll loop: a waiting relief thread, or a
    /// new one (a handful at most: each waits for the job of the one before).
    void callReliefLocked() {
        if (reliefWanted_ || stopping_) return;
        reliefWanted_ = true;
        if (reliefWaiting_ > 0) {
            reliefCalled_.notify_one();
        } else if (threads_.size() < kMaxNetworkThreads) {
            threads_.emplace_back([this] { loop(false); });
        }
    }

    // curl tells which sockets to watch and for what.
    static int onSocket(CURL*, curl_socket_t socket, int what, void* user, void*) {
        auto* self = static_cast<CurlTransportImpl*>(user);
        if (what == CURL_POLL_REMOVE) {
            if (self->watched_.erase(socket)) ::epoll_ctl(self->epoll_, EPOLL_CTL_DEL, socket, nullptr);
            return 0;
        }
        epoll_event event{};
        event.events = (what & CURL_POLL_IN ? EPOLLIN : 0u) | (what & CURL_POLL_OUT ? EPOLLOUT : 0u);
        event.data.fd = socket;
        const bool known = self->watched_.count(socket) > 0;
        // A descriptor closed behind curl's back left the set by itself; one
        // taken for the first time may still be there under the same number.
        if (::epoll_ctl(self->epoll_, known ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, socket, &event) != 0) {
            ::epoll_ctl(self->epoll_, known ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, socket, &event);
        }
        self->watched_.insert(socket);
        return 0;
    }

    // curl's next deadline: -1 none, 0 at once.
    static int onTimer(CURLM*, long milliseconds, void* user) {
        static_cast<CurlTransportImpl*>(user)->setTimer(milliseconds);
        return 0;
    }

    void setTimer(long milliseconds) {
        timerDeadline_ =
            milliseconds < 0 ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(milliseconds);
    }

    void wake() {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(wakeup_, &one, sizeof one);
    }

    /// Wakes the network thread at `due` (the steady clock's time is the
    /// monotonic one) without waking it now: a transfer started elsewhere
    /// brings its deadline to a wait that would end later, or never.
    void alarmLocked(Clock::time_point due) {
        const auto since = std::max(due.time_since_epoch(), Clock::duration(1));  // zero would disarm it
        itimerspec when{};
        when.it_value.tv_sec = static_cast<time_t>(std::chrono::duration_cast<std::chrono::seconds>(since).count());
        when.it_value.tv_nsec = static_cast<long>((since - std::chrono::seconds(when.it_value.tv_sec)).count());
        ::timerfd_settime(alarm_, TFD_TIMER_ABSTIME, &when, nullptr);
        alarmAt_ = due;
    }

    /// A network thread: it either owns the epoll loop or waits as relief
    /// until the owner leaves the loop to run a completion's job.
    void loop(bool owner) {
        std::unique_lock lock(mutex_);
        epoll_event events[32];
        for (;;) {
            if (stopping_) return;
            if (!owner) {
                ++reliefWaiting_;
                reliefCalled_.wait(lock, [&] { return stopping_ || (!owned_ && reliefWanted_); });
                --reliefWaiting_;
                if (stopping_) return;
                owned_ = owner = true;
                reliefWanted_ = false;
            }
            const auto deadline = std::min(timerDeadline_, idleDeadlineLocked());
            waitingUntil_ = deadline;
            lock.unlock();
            int timeout = -1;
            if (deadline != Clock::time_point::max()) {
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
                timeout = static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
            }
            const int n = ::epoll_wait(epoll_, events, 32, timeout);
            Finished finished;
            lock.lock();
            // Awake: a new deadline is read before the next wait.
            waitingUntil_ = Clock::time_point::min();
            if (stopping_) return;
            for (int i = 0; i < n; ++i) {
                const int fd = events[i].data.fd;
                if (fd == wakeup_ || fd == alarm_) {
                    std::uint64_t count = 0;
                    [[maybe_unused]] auto r = ::read(fd, &count, sizeof count);
                    if (fd == alarm_) alarmAt_ = Clock::time_point::max();
                    continue;
                }
                int flags = 0;
                if (events[i].events & EPOLLIN) flags |= CURL_CSELECT_IN;
                if (events[i].events & EPOLLOUT) flags |= CURL_CSELECT_OUT;
                if (events[i].events & (EPOLLERR | EPOLLHUP)) flags |= CURL_CSELECT_ERR;
                driveLocked(fd, flags, finished);
            }
            if (timerDeadline_ != Clock::time_point::max() && Clock::now() >= timerDeadline_) {
                driveLocked(CURL_SOCKET_TIMEOUT, 0, finished);
            }
            expireIdleLocked(finished);
            if (!finished.empty()) owner = deliverLocked(lock, finished);
            releaseRetiredLocked();
        }
    }

    /// Reports results outside the lock (a completion may start or cancel
    /// transfers of its own) and runs the pool job a completion hands over.
    /// Returns whether this thread still owns the loop.
    bool deliverLocked(std::unique_lock<std::mutex>& lock, Finished& finished) {
        bool owner = true;
        for (auto& [t, result] : finished) {
            // The owner leaves the loop only when another thread can take it.
            const bool mayRun = !owner || reliefWaiting_ > 0 || threads_.size() < kMaxNetworkThreads;
            lock.unlock();
            Job job;
            if (mayRun) {
                PoolDonation donation;
                report(*t, std::move(result), false);
                job = donation.take();
            } else {
                report(*t, std::move(result), false);
            }
            if (!job) {
                t->work.end();
                lock.lock();
                continue;
            }
            lock.lock();
            if (owner) {
                owned_ = owner = false;
                if (!active_.empty()) callReliefLocked();
            }
            lock.unlock();
            PoolDonation::run(job);
            job = nullptr;
            // A threaded test's settle waits for the job too.
            t->work.end();
            lock.lock();
        }
        if (!owner && !owned_ && !stopping_) {
            owned_ = owner = true;
            reliefWanted_ = false;
        }
        return owner;
    }

    /// Calls the transfer's completion once, unless it was cancelled.
    static void report(Transfer& t, TransportResult result, bool endWork = true) {
        auto done = std::move(t.done);
        if (done && !t.cancelled) done(std::move(result));
        if (endWork) t.work.end();
    }

    /// Lets curl act on `socket` (or on its timers) and takes the transfers
    /// that finished.
    void driveLocked(curl_socket_t socket, int flags, Finished& finished) {
        int running = 0;
        curl_->curl_multi_socket_action(multi_, socket, flags, &running);
        // curl does not always report through the timer callback that the
        // deadline it asked for was met: ask for the one now in force.
        long milliseconds = -1;
        if (curl_->curl_multi_timeout(multi_, &milliseconds) == CURLM_OK) setTimer(milliseconds);
        int queued = 0;
        while (CURLMsg* msg = curl_->curl_multi_info_read(multi_, &queued)) {
            if (msg->msg != CURLMSG_DONE) continue;
            CURL* easy = msg->easy_handle;
            const CURLcode code = msg->data.result;
            auto it = active_.find(easy);
            if (it == active_.end()) continue;
            auto t = std::move(it->second);
            active_.erase(it);
            auto result = resultOf(*t, code);
            t->easy = nullptr;
            // Taken off the multi handle and reset for reuse once the
            // results are out: that is not what the caller waits for. (Its
            // connection went back to the cache when the transfer ended.)
            retired_.push_back(easy);
            finished.emplace_back(std::move(t), std::move(result));
        }
    }

    /// The earliest moment a running transfer times out for want of data.
    Clock::time_point idleDeadlineLocked() const {
        auto earliest = Clock::time_point::max();
        for (const auto& [easy, t] : active_) earliest = std::min(earliest, t->idleDeadline());
        return earliest;
    }

    /// Fails every transfer that has sent and received nothing for its
    /// time-out (a server that stopped answering, a link that went dead, a
    /// handshake that never ends) with the platform's time-out error.
    void expireIdleLocked(Finished& finished) {
        const auto now = Clock::now();
        for (auto it = active_.begin(); it != active_.end();) {
            if (it->second->idleDeadline() > now) {
                ++it;
                continue;
            }
            auto t = std::move(it->second);
            CURL* easy = it->first;
            it = active_.erase(it);
            // Off the multi handle at once: curl must not go on with it
            // while the result is handed on outside the lock.
            curl_->curl_multi_remove_handle(multi_, easy);
            auto result = resultOf(*t, CURLE_OPERATION_TIMEDOUT);
            t->easy = nullptr;
            recycle(easy);
            finished.emplace_back(std::move(t), std::move(result));
        }
    }

    /// What refuses a request before any byte leaves (libcurl not needed).
    static std::optional<Error> check(const Transfer& t) {
        const URLRequest& r = t.request.request;
        if (!r.url()) return makeURLError(URLErrorCode::badURL);
        const auto scheme = r.url()->scheme().value_or("");
        if (scheme != "https" && scheme != "http") {
            return makeURLError(URLErrorCode::unsupportedURL, r.url()->absoluteString());
        }
        if (!outsideNetworkAllowed() && !isLoopbackHost(r.url()->host().value_or(""))) {
            return makeURLError(URLErrorCode::notConnectedToInternet, r.url()->absoluteString(),
                                "only this machine is reachable here");
        }
        // The phone's transport security: plain http is refused before any
        // byte leaves (every service of the app is https).
        if (scheme == "http") {
            return makeURLError(URLErrorCode::appTransportSecurityRequiresSecureConnection,
                                r.url()->absoluteString());
        }
        if (!r.hasValidHTTPMethod()) return makeURLError(URLErrorCode::badURL, r.url()->absoluteString());
        // A line break in a header field would let it add fields of its own,
        // and curl would cut a value at a NUL.
        if (!r.hasValidHeaderFields())
            return makeURLError(URLErrorCode::badURL, r.url()->absoluteString(), "invalid header field");
        return std::nullopt;
    }

    /// Gives the checked transfer an easy handle set up for its request.
    std::optional<Error> setUp(Transfer& t) {
        const URLRequest& r = t.request.request;
        t.url = r.url()->absoluteString();
        if (t.request.downloadTo) {
            t.file = std::fopen(t.request.downloadTo->c_str(), "wb");
            if (!t.file) return makeURLError(URLErrorCode::cannotCreateFile, t.url);
        }
        CURL* e = nullptr;
        if (!spare_.empty()) {
            e = spare_.back();
            spare_.pop_back();
        } else {
            e = curl_->curl_easy_init();
        }
        if (!e) return makeURLError(URLErrorCode::unknown, t.url);
        t.easy = e;
        const auto set = curl_->curl_easy_setopt;
        HandleSettings& kept = settings_[e];
        // Written already but for a file set after the transport started.
        auto ca = caFileSnapshot();
        if (ca) ca->waitUntilWritten();
        if (kept.common && kept.ca != ca) {
            // Another CA file, or none (the system's bundle): all anew.
            curl_->curl_easy_reset(e);
            kept.common = false;
        }
        if (!kept.common) {
            set(e, CURLOPT_ACCEPT_ENCODING, "");
            set(e, CURLOPT_FOLLOWLOCATION, 1L);
            set(e, CURLOPT_MAXREDIRS, 16L);
            set(e, CURLOPT_PROTOCOLS_STR, "https");
            set(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");  // nor a redirect to plain http
            set(e, CURLOPT_NOSIGNAL, 1L);
            set(e, CURLOPT_SSL_VERIFYPEER, 1L);
            set(e, CURLOPT_SSL_VERIFYHOST, 2L);
            // Without the hook (a libcurl on another TLS library) nothing goes out.
            if (set(e, CURLOPT_SSL_CTX_FUNCTION, onTLSContext) != CURLE_OK ||
                set(e, CURLOPT_SSL_CTX_DATA, static_cast<const void*>(curl_)) != CURLE_OK) {
                recycle(e);
                t.easy = nullptr;
                return makeURLError(URLErrorCode::secureConnectionFailed, t.url, "no check of the server's names");
            }
            if (ca) {
                // Exactly the trusted file: without the system's folder
                // beside it, libcurl keeps the parsed store for the multi
                // handle's later connections instead of reading it again.
                set(e, CURLOPT_CAINFO, ca->file.c_str());
                set(e, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
            }
            set(e, CURLOPT_WRITEFUNCTION, onBody);
            set(e, CURLOPT_HEADERFUNCTION, onHeader);
            set(e, CURLOPT_NOPROGRESS, 0L);
            set(e, CURLOPT_XFERINFOFUNCTION, onProgress);
            kept.ca = std::move(ca);
            kept.common = true;
        }
        set(e, CURLOPT_URL, t.url.c_str());
        // The method and body of the transfer before on this handle go:
        // a GET without a body, then this request's.
        set(e, CURLOPT_POSTFIELDS, static_cast<const char*>(nullptr));
        set(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(-1));
        set(e, CURLOPT_HTTPGET, 1L);
        set(e, CURLOPT_CUSTOMREQUEST, r.httpMethod().c_str());
        if (r.httpMethod() == "HEAD") set(e, CURLOPT_NOBODY, 1L);
        if (r.httpBody() && !r.httpBody()->isEmpty()) {
            t.bodyBytes.assign(r.httpBody()->view());
            set(e, CURLOPT_POSTFIELDS, t.bodyBytes.data());
            set(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.bodyBytes.size()));
        }
        const auto& fields = r.allHTTPHeaderFields();
        const bool hasContentType = std::any_of(fields.begin(), fields.end(), [](const auto& field) {
            return strcasecmp(field.first.c_str(), "Content-Type") == 0;
        });
        // curl would otherwise add its own form content type and an Expect.
        const bool formType = !hasContentType && !t.bodyBytes.empty();
        if (!kept.headers || kept.formType != formType || kept.fields != fields) {
            curl_slist* headers = nullptr;
            for (const auto& [name, value] : fields) {
                std::string line = value.empty() ? name + ";" : name + ": " + value;
                headers = curl_->curl_slist_append(headers, line.c_str());
            }
            if (formType) headers = curl_->curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
            headers = curl_->curl_slist_append(headers, "Expect:");
            if (kept.headers) curl_->curl_slist_free_all(kept.headers);
            kept.headers = headers;
            kept.fields = fields;
            kept.formType = formType;
        }
        set(e, CURLOPT_HTTPHEADER, kept.headers);
        // The request's time-out bounds the connection's set-up (TCP and TLS)
        // and, counted from the last byte, every wait for data after it: a
        // slow transfer that keeps moving goes on.
        long connectMilliseconds = 0;  // libcurl's own limit
        if (const double seconds = r.timeoutInterval(); seconds > 0) {
            const auto limit = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
            connectMilliseconds =
                static_cast<long>(std::clamp<double>(std::ceil(seconds * 1000), 1, static_cast<double>(LONG_MAX)));
            t.idleLimit = limit;
            t.lastActivity = Clock::now();
            t.promiseEnd();
        }
        set(e, CURLOPT_CONNECTTIMEOUT_MS, connectMilliseconds);
        set(e, CURLOPT_WRITEDATA, &t);
        set(e, CURLOPT_HEADERDATA, &t);
        set(e, CURLOPT_XFERINFODATA, &t);
        set(e, CURLOPT_PRIVATE, &t);
        return std::nullopt;
    }

    void releaseRetiredLocked() {
        for (CURL* easy : retired_) {
            curl_->curl_multi_remove_handle(multi_, easy);
            recycle(easy);
        }
        retired_.clear();
    }

    /// Keeps a finished transfer's handle, with its settings, for a later
    /// transfer (its connection stays in the cache).
    void recycle(CURL* easy) {
        if (spare_.size() < kSpareHandles) {
            spare_.push_back(easy);
            return;
        }
        curl_->curl_easy_cleanup(easy);
        if (auto it = settings_.find(easy); it != settings_.end()) {
            if (it->second.headers) curl_->curl_slist_free_all(it->second.headers);
            settings_.erase(it);
        }
    }

    TransportResult resultOf(Transfer& t, CURLcode code) {
        if (t.file) {
            if (std::fflush(t.file) != 0 && !t.fileFailed) {
                t.fileFailed = true;
                t.fileErrno = errno;
            }
            // A write the system held back can still fail at the close.
            if (std::fclose(t.file) != 0 && !t.fileFailed) {
                t.fileFailed = true;
                t.fileErrno = errno;
            }
            t.file = nullptr;
        }
        TransportResult result;
        if (t.fileFailed && t.request.downloadTo) {
            // The file's own error lies under the URL error, as the platform's does.
            const Error urlError = makeURLError(URLErrorCode::cannotWriteToFile, t.url, curl_->curl_easy_strerror(code));
            result.error = Error(urlError.domain(), urlError.code(), urlError.userInfo(),
                                 std::make_shared<const Error>(
                                     ownFileWriteError(t.request.downloadTo->string(), t.fileErrno ? t.fileErrno : EIO)));
        } else if (code != CURLE_OK) {
            result.error = makeURLError(errorCodeFor(code), t.url, curl_->curl_easy_strerror(code));
        } else {
            long status = 0;
            curl_->curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
            char* effective = nullptr;
            curl_->curl_easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &effective);
            // Most replies come from the URL asked for: no need to parse it again.
            std::optional<URL> url;
            if (effective && t.url != effective) url = URL::make(effective);
            result.response = HTTPURLResponse(url ? std::move(*url) : *t.request.request.url(),
                                              static_cast<int>(status), std::move(t.responseHeaders));
            result.body = std::move(t.received);
        }
        return result;
    }

    const detail::CurlLibrary* curl_ = nullptr;
    CURLM* multi_ = nullptr;
    int epoll_ = -1;
    int wakeup_ = -1;
    int alarm_ = -1;  // a timer descriptor: wakes the loop at alarmAt_
    std::mutex mutex_;  // guards everything below and every call into curl
    std::vector<std::thread> threads_;
    std::condition_variable reliefCalled_;
    bool stopping_ = false;
    bool owned_ = false;         // a thread owns the epoll loop
    bool reliefWanted_ = false;  // a relief thread is called to take it
    int reliefWaiting_ = 0;
    Clock::time_point timerDeadline_ = Clock::time_point::max();
    // What the network thread sleeps until (min while it is awake).
    Clock::time_point waitingUntil_ = Clock::time_point::min();
    Clock::time_point alarmAt_ = Clock::time_point::max();  // none set
    std::unordered_set<curl_socket_t> watched_;
    std::map<CURL*, std::shared_ptr<Transfer>> active_;
    // Transfers started while libcurl loads, and why it cannot be used.
    std::vector<std::shared_ptr<Transfer>> pending_;
    bool loading_ = false;
    std::optional<Error> loadFailure_;
    std::vector<CURL*> spare_;
    // What each easy handle holds from the transfers before: the options
    // alike for every transfer (with the CA file they name) and its list of
    // header lines, owned here, with the fields it was made from.
    struct HandleSettings {
        bool common = false;
        std::shared_ptr<TrustedCA> ca;
        curl_slist* headers = nullptr;
        std::vector<URLRequest::HeaderField> fields;
        bool formType = false;
    };
    std::unordered_map<CURL*, HandleSettings> settings_;
    std::vector<CURL*> retired_;  // finished, still on the multi handle
};

void CurlCall::cancel() {
    auto transfer = transfer_.lock();
    if (!transfer) return;
    if (auto owner = owner_.lock()) owner->cancel(transfer);
    else transfer->cancelled = true;
}

}  // namespace

std::shared_ptr<HttpTransport> makeCurlTransport() { return std::make_shared<CurlTransportImpl>(); }

void setTrustedCAFile(std::optional<std::filesystem::path> caFile, std::function<void()> untilWritten) {
    std::shared_ptr<TrustedCA> snapshot;
    if (caFile) {
        snapshot = std::make_shared<TrustedCA>();
        snapshot->file = std::move(*caFile);
        snapshot->untilWritten = std::move(untilWritten);
    }
    std::lock_guard lock(caMutex());
    caFileSetting() = std::move(snapshot);
}

std::optional<std::filesystem::path> trustedCAFile() {
    auto ca = caFileSnapshot();
    return ca ? std::optional<std::filesystem::path>(ca->file) : std::nullopt;
}

}  // namespace platform::net
