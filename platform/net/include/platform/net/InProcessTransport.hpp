#pragma once
// A transport without sockets for unit tests: routes answer requests by
// method and path (host ignored unless given), optionally after a latency on
// the platform clock. Every request is recorded with its exact bytes.
#include <mutex>
#include <string>
#include <vector>

#include "platform/concurrency/Clock.hpp"
#include "platform/concurrency/TimerHandle.hpp"
#include "platform/net/HttpTransport.hpp"

namespace platform::net {

struct StubResponse {
    int status = 200;
    std::vector<HTTPURLResponse::HeaderField> headers;
    std::string body;
    Clock::duration latency{0};
    std::optional<long> errorCode;  // fail with this URL error instead
};

class InProcessTransport : public HttpTransport, public std::enable_shared_from_this<InProcessTransport> {
public:
    using Handler = std::function<StubResponse(const URLRequest&)>;

    /// `method` "*" matches any token; `path` is the URL's path exactly, or a
    /// prefix when it ends in "*".
    void route(std::string method, std::string path, Handler handler);
    void route(std::string method, std::string path, StubResponse response);
    std::vector<URLRequest> requests() const;
    void clear();

    std::shared_ptr<TransportCall> start(TransportRequest request, TransportCompletion done) override;

private:
    struct Route {
        std::string method;
        std::string path;
        Handler handler;
    };
    mutable std::mutex mutex_;
    std::vector<Route> routes_;
    std::vector<URLRequest> requests_;
};

}  // namespace platform::net
