/*
 * Answers requests from registered stub routes instead of a network. start records the request,
 * picks a handler under the lock, runs it, builds the whole result and schedules its delivery
 * after the stub's latency. The returned call and the pending delivery share one flag, so a
 * request ends either in a cancel or in one completion. That completion runs as a job on the
 * global executor.
 */
#include "platform/net/InProcessTransport.hpp"

#include <strings.h>

#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/TimerHandle.hpp"
#include "platform/net/URLError.hpp"

namespace platform::net {
namespace {

class StubCall : public TransportCall {
public:
    void cancel() override {
        std::lock_guard lock(mutex);
        cancelled = true;
        if (timer) timer->cancel();
    }
    // Guards the flag and the timer, which the cancelling thread and the delivery job both reach.
    std::mutex mutex;
    bool cancelled = false;
    std::optional<TimerHandle> timer;
};

}  // namespace

void InProcessTransport::route(std::string method, std::string path, Handler handler) {
    std::lock_guard lock(mutex_);
    routes_.push_back(Route{std::move(method), std::move(path), std::move(handler)});
}

void InProcessTransport::route(std::string method, std::string path, StubResponse response) {
    route(std::move(method), std::move(path), [response](const URLRequest&) { return response; });
}

std::vector<URLRequest> InProcessTransport::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void InProcessTransport::clear() {
    std::lock_guard lock(mutex_);
    // Forgets the recorded requests only; the routes stay registered.
    requests_.clear();
}

std::shared_ptr<TransportCall> InProcessTransport::start(TransportRequest request, TransportCompletion done) {
    auto call = std::make_shared<StubCall>();
    const URLRequest& r = request.request;
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(r);
        const std::string path = r.url() ? r.url()->path() : "";
        // The newest matching route wins, so a test can override a default.
        for (auto it = routes_.rbegin(); it != routes_.rend(); ++it) {
            bool methodOk = it->method == "*" || strcasecmp(it->method.c_str(), r.httpMethod().c_str()) == 0;
            bool pathOk = it->path.ends_with("*") ? path.starts_with(it->path.substr(0, it->path.size() - 1))
                                                  : path == it->path;
            if (methodOk && pathOk) {
                // Copied out so that it runs after mutex_ is released; a handler may then call
                // route or requests itself without deadlock.
                handler = it->handler;
                break;
            }
        }
    }
    // With no matching route the request fails as if the host could not be reached. The handler
    // runs even for a request that the URL and header checks below refuse.
    StubResponse stub = handler ? handler(r) : StubResponse{0, {}, {}, {}, URLErrorCode::cannotConnectToHost};
    TransportResult result;
    if (!r.url()) {
        result.error = makeURLError(URLErrorCode::badURL);
    } else if (!r.hasValidHeaderFields()) {
        // Refused as the live transport refuses it.
        result.error = makeURLError(URLErrorCode::badURL, r.url()->absoluteString(), "invalid header field");
    } else if (stub.errorCode) {
        result.error = makeURLError(*stub.errorCode, r.url() ? r.url()->absoluteString() : "");
    } else {
        result.response = HTTPURLResponse(*r.url(), stub.status, stub.headers);
        if (request.downloadTo) {
            FILE* f = std::fopen(request.downloadTo->c_str(), "wb");
            if (!f) {
                result = TransportResult::failure(makeURLError(URLErrorCode::cannotCreateFile));
            } else {
                std::fwrite(stub.body.data(), 1, stub.body.size(), f);
                std::fclose(f);
                if (request.progress) {
                    auto n = static_cast<std::int64_t>(stub.body.size());
                    // Reported once, with the full size as both written and expected, before start
                    // has returned.
                    request.progress(n, n);
                }
            }
        } else {
            result.body = Data::fromString(stub.body);
        }
    }
    auto deliver = [call, done = std::move(done), result = std::move(result)]() mutable {
        {
            std::lock_guard lock(call->mutex);
            if (call->cancelled) return;
            call->cancelled = true;  // delivered: a later cancel is a no-op
        }
        done(std::move(result));
    };
    // Held while the timer is stored, so a delivery that comes due at once waits at its own lock
    // until the call is complete.
    std::lock_guard lock(call->mutex);
    call->timer = Clock::scheduleAfter(stub.latency, [deliver = std::move(deliver)]() mutable {
        globalExecutor().enqueue(std::move(deliver));
    });
    return call;
}

}  // namespace platform::net
