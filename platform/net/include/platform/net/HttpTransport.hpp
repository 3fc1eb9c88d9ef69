#pragma once
// The transport under the URL session: it moves one request's bytes and
// reports the response once. Live it is libcurl; unit tests use the
// in-process router; interceptors see (and may answer or alter) every
// request on the way.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/Data.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/URLRequest.hpp"
#include "platform/net/URLResponse.hpp"

namespace platform::net {

struct TransportRequest {
    URLRequest request;
    /// When set, the body is streamed into this file instead of memory.
    std::optional<std::filesystem::path> downloadTo;
    /// Bytes written so far and bytes expected (-1 unknown). Called from the
    /// transport's thread.
    std::function<void(std::int64_t written, std::int64_t expected)> progress;
};

struct TransportResult {
    std::optional<HTTPURLResponse> response;
    Data body;                              // empty for downloads
    std::optional<Error> error;             // set when the transfer failed

    static TransportResult failure(Error error) { return TransportResult{std::nullopt, {}, std::move(error)}; }
};

class TransportCall {
public:
    virtual ~TransportCall() = default;
    /// Stops the transfer; the completion is not called afterwards.
    virtual void cancel() = 0;
};

using TransportCompletion = std::function<void(TransportResult)>;

class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    /// Starts the transfer. `done` runs exactly once (unless cancelled), on
    /// any thread.
    virtual std::shared_ptr<TransportCall> start(TransportRequest request, TransportCompletion done) = 0;
    /// Whether the transport fails a transfer with -1001 itself, in real
    /// time, once nothing has come for the request's time-out (or the
    /// connection could not be set up within it). Otherwise the session
    /// times the request on the platform clock.
    virtual bool timesOutItself() const noexcept { return false; }
};

/// Sees every request before it is sent and every result after. `willSend`
/// may change the request or answer it (fault injection, recorded replies).
class Interceptor {
public:
    virtual ~Interceptor() = default;
    virtual std::optional<TransportResult> willSend(URLRequest& request) { return std::nullopt; }
    virtual void didReceive(const URLRequest& request, const TransportResult& result) {}
};

/// Process-wide transport and interceptors (reset to libcurl and none).
std::shared_ptr<HttpTransport> currentTransport();
void setTransport(std::shared_ptr<HttpTransport> transport);
void addInterceptor(std::shared_ptr<Interceptor> interceptor);
void removeInterceptor(const std::shared_ptr<Interceptor>& interceptor);
std::vector<std::shared_ptr<Interceptor>> interceptors();

/// The libcurl transport. A request's time-out bounds the connection's
/// set-up and every wait for data after it (from the last byte sent or
/// received, as the platform's session counts it): a stalled transfer
/// fails with -1001 "The request timed out." in real time, a slow one that
/// keeps moving goes on. TLS verification is always on; `caFile` (when set)
/// replaces the system's CA bundle, which is how the sandbox's local CA is
/// trusted. When the file is still being written, `untilWritten` returns
/// once it is: the first transfer that needs the file calls it (once, on the
/// network thread, outside the transport's lock; what it throws is ignored)
/// and no handshake trusts the file before.
std::shared_ptr<HttpTransport> makeCurlTransport();
void setTrustedCAFile(std::optional<std::filesystem::path> caFile, std::function<void()> untilWritten = {});
std::optional<std::filesystem::path> trustedCAFile();

}  // namespace platform::net
