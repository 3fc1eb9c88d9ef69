// The libcurl transport: one multi handle driven by one network thread.
// Requests are handed over through a queue; the thread adds them, runs the
// transfers and reports each result once. TLS peer and host verification are
// always on.
//
// Connections stay open between requests, as the platform's session keeps
// them: the multi handle's connection cache holds up to kMaxCachedConnections
// idle connections (a few per host), and a finished transfer's easy handle is
// reset and kept for the next one, with its buffers.
#include <curl/curl.h>
#include <fmt/core.h>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include <strings.h>

#include "platform/concurrency/Runtime.hpp"
#include "platform/net/HttpTransport.hpp"
#include "platform/net/URLError.hpp"

namespace platform::net {
namespace {

std::mutex& caMutex() {
    static std::mutex m;
    return m;
}
std::optional<std::filesystem::path>& caFileSetting() {
    static std::optional<std::filesystem::path> ca;
    return ca;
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

class CurlTransportImpl;

struct Transfer {
    TransportRequest request;
    TransportCompletion done;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string url;
    std::string bodyBytes;
    Data received;
    std::vector<HTTPURLResponse::HeaderField> responseHeaders;
    FILE* file = nullptr;
    bool fileFailed = false;
    std::atomic<bool> cancelled{false};
    // Keeps a test's settle waiting until the result has been posted.
    Runtime::ExternalWork work = Runtime::beginExternalWork();

    ~Transfer() {
        if (headers) curl_slist_free_all(headers);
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

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    if (t->cancelled) return 0;
    if (t->file) {
        if (std::fwrite(data, 1, n, t->file) != n) {
            t->fileFailed = true;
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
    std::string_view line(data, n);
    if (line.starts_with("HTTP/")) {
        t->responseHeaders.clear();  // a new response (redirect or 100-continue)
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
        t->responseHeaders.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
    }
    return n;
}

int onProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    if (t->cancelled) return 1;
    if (t->request.progress && dlnow > 0) t->request.progress(dlnow, dltotal > 0 ? dltotal : -1);
    return 0;
}

class CurlTransportImpl : public HttpTransport, public std::enable_shared_from_this<CurlTransportImpl> {
public:
    CurlTransportImpl() {
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        multi_ = curl_multi_init();
        curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, kMaxCachedConnections);
        thread_ = std::thread([this] { loop(); });
    }

    ~CurlTransportImpl() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        curl_multi_wakeup(multi_);
        thread_.join();
        for (auto& [easy, t] : active_) {
            curl_multi_remove_handle(multi_, easy);
            curl_easy_cleanup(easy);
        }
        for (CURL* easy : spare_) curl_easy_cleanup(easy);
        curl_multi_cleanup(multi_);
    }

    std::shared_ptr<TransportCall> start(TransportRequest request, TransportCompletion done) override {
        auto transfer = std::make_shared<Transfer>();
        transfer->request = std::move(request);
        transfer->done = std::move(done);
        {
            std::lock_guard lock(mutex_);
            incoming_.push_back(transfer);
        }
        curl_multi_wakeup(multi_);
        return std::make_shared<CurlCall>(weak_from_this(), transfer);
    }

    void cancel(const std::shared_ptr<Transfer>& transfer) {
        transfer->cancelled = true;
        {
            std::lock_guard lock(mutex_);
            cancelled_.push_back(transfer);
        }
        curl_multi_wakeup(multi_);
    }

private:
    void loop() {
        for (;;) {
            std::deque<std::shared_ptr<Transfer>> incoming;
            std::deque<std::shared_ptr<Transfer>> cancelled;
            {
                std::lock_guard lock(mutex_);
                if (stopping_) return;
                incoming.swap(incoming_);
                cancelled.swap(cancelled_);
            }
            for (auto& t : cancelled) {
                if (t->easy && active_.count(t->easy)) {
                    curl_multi_remove_handle(multi_, t->easy);
                    active_.erase(t->easy);
                    recycle(t->easy);
                    t->easy = nullptr;
                }
            }
            for (auto& t : incoming) {
                if (t->cancelled) continue;
                if (auto failure = setUp(*t)) {
                    t->done(TransportResult::failure(std::move(*failure)));
                    continue;
                }
                active_[t->easy] = t;
                curl_multi_add_handle(multi_, t->easy);
            }
            int running = 0;
            curl_multi_perform(multi_, &running);
            int queued = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi_, &queued)) {
                if (msg->msg != CURLMSG_DONE) continue;
                CURL* easy = msg->easy_handle;
                CURLcode code = msg->data.result;
                auto it = active_.find(easy);
                if (it == active_.end()) continue;
                auto t = it->second;
                active_.erase(it);
                curl_multi_remove_handle(multi_, easy);
                complete(*t, code);
                recycle(easy);
                t->easy = nullptr;
            }
            curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
        }
    }

    std::optional<Error> setUp(Transfer& t) {
        const URLRequest& r = t.request.request;
        if (!r.url()) return makeURLError(URLErrorCode::badURL);
        const auto scheme = r.url()->scheme().value_or("");
        if (scheme != "https" && scheme != "http") {
            return makeURLError(URLErrorCode::unsupportedURL, r.url()->absoluteString());
        }
        if (!r.hasValidHTTPMethod()) return makeURLError(URLErrorCode::badURL, r.url()->absoluteString());
        // A line break in a header field would let it add fields of its own,
        // and curl would cut a value at a NUL.
        if (!r.hasValidHeaderFields())
            return makeURLError(URLErrorCode::badURL, r.url()->absoluteString(), "invalid header field");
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
            e = curl_easy_init();
        }
        if (!e) return makeURLError(URLErrorCode::unknown, t.url);
        t.easy = e;
        curl_easy_setopt(e, CURLOPT_URL, t.url.c_str());
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.httpMethod().c_str());
        if (r.httpMethod() == "HEAD") curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
        if (r.httpBody() && !r.httpBody()->isEmpty()) {
            t.bodyBytes.assign(r.httpBody()->view());
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.bodyBytes.data());
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.bodyBytes.size()));
        }
        bool hasContentType = false;
        for (const auto& [name, value] : r.allHTTPHeaderFields()) {
            if (strcasecmp(name.c_str(), "Content-Type") == 0) hasContentType = true;
            std::string line = value.empty() ? name + ";" : name + ": " + value;
            t.headers = curl_slist_append(t.headers, line.c_str());
        }
        // curl would otherwise add its own form content type and an Expect.
        if (!hasContentType && !t.bodyBytes.empty())
            t.headers = curl_slist_append(t.headers, "Content-Type: application/x-www-form-urlencoded");
        t.headers = curl_slist_append(t.headers, "Expect:");
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);
        curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, 16L);
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        if (auto ca = trustedCAFile()) curl_easy_setopt(e, CURLOPT_CAINFO, ca->c_str());
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
        curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, onProgress);
        curl_easy_setopt(e, CURLOPT_XFERINFODATA, &t);
        curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
        return std::nullopt;
    }

    /// Keeps a finished transfer's handle, with every option back at its
    /// default, for a later transfer (its connection stays in the cache).
    void recycle(CURL* easy) {
        if (spare_.size() < kSpareHandles) {
            curl_easy_reset(easy);
            spare_.push_back(easy);
        } else {
            curl_easy_cleanup(easy);
        }
    }

    void complete(Transfer& t, CURLcode code) {
        if (t.file) {
            if (std::fflush(t.file) != 0) t.fileFailed = true;
            std::fclose(t.file);
            t.file = nullptr;
        }
        if (t.cancelled) return;
        TransportResult result;
        if (code != CURLE_OK) {
            long urlCode = t.fileFailed ? URLErrorCode::cannotWriteToFile : errorCodeFor(code);
            result.error = makeURLError(urlCode, t.url, curl_easy_strerror(code));
        } else {
            long status = 0;
            curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
            char* effective = nullptr;
            curl_easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &effective);
            auto url = URL::make(effective ? effective : t.url);
            result.response = HTTPURLResponse(url.value_or(*t.request.request.url()), static_cast<int>(status),
                                              std::move(t.responseHeaders));
            result.body = std::move(t.received);
        }
        auto done = std::move(t.done);
        if (done) done(std::move(result));
        t.work.end();
    }

    CURLM* multi_ = nullptr;
    std::thread thread_;
    std::mutex mutex_;
    bool stopping_ = false;
    std::deque<std::shared_ptr<Transfer>> incoming_;
    std::deque<std::shared_ptr<Transfer>> cancelled_;
    std::map<CURL*, std::shared_ptr<Transfer>> active_;
    std::vector<CURL*> spare_;  // the network thread's only
};

void CurlCall::cancel() {
    auto transfer = transfer_.lock();
    if (!transfer) return;
    if (auto owner = owner_.lock()) owner->cancel(transfer);
    else transfer->cancelled = true;
}

}  // namespace

std::shared_ptr<HttpTransport> makeCurlTransport() { return std::make_shared<CurlTransportImpl>(); }

void setTrustedCAFile(std::optional<std::filesystem::path> caFile) {
    std::lock_guard lock(caMutex());
    caFileSetting() = std::move(caFile);
}

std::optional<std::filesystem::path> trustedCAFile() {
    std::lock_guard lock(caMutex());
    return caFileSetting();
}

}  // namespace platform::net
