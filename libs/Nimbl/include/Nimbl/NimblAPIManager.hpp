#pragma once
// The analytics upload: one batch of pending events per call, wrapped with
// the two values the service answered last time ("delta",
// "last_event_timestamp", kept in user defaults and echoed unchanged),
// encoded as sorted-keys JSON, gzip-compressed (zlib) and signed (Quillet
// headers, HMAC-SHA-512 over the URL with "http://" for "https://", the hex
// body, the millisecond time stamp and the request id), then posted. A failed
// attempt moves on to the next configured endpoint (each tried once); the
// caller hears only the last outcome. After a success the next batch starts
// at the endpoint that answered.
//
// Events that cannot be encoded (a non-finite number) are dropped from the
// body and reported to the monitoring client ("json_encoding_error"); a batch
// with no encodable event, or a body that does not compress ("gzip_error"),
// is reported delivered without a request, so that it is dropped.
//
// Threading: send runs on the caller's thread up to the resume of the data
// task; answers, the stored values and the completion run on the URL
// session's callback queue. Overlapping sends are not coordinated.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Nimbl/NimblURLSession.hpp"
#include "Nimbl/ServerError.hpp"
#include "Nimbl/StoredEvent.hpp"
#include "Storages/KVStorage.hpp"
#include "Tinglet/Tinglet.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/URL.hpp"

namespace nimbl {

struct APIManagerDependencies {
    platform::URL baseURL;
    std::vector<platform::URL> secondaryURLs;
    NimblURLSession urlSession;
    std::shared_ptr<storages::KVStorage> kvStorage;
    bool isTestEnvironment = true;
    std::string zntID;
    std::string nimblVersion;
    std::string quilletKey;
    std::string clientId;
    tinglet::Tinglet tinglet;
};

/// The error of a batch that was not delivered: the URL session's error or
/// the service's answer.
using UploadError = std::variant<platform::Error, ServerError>;
/// The service's text of a server error, the localised description otherwise.
std::string description(const UploadError& error);

class NimblAPIManager {
public:
    using Completion =
        std::function<void(std::vector<StoredEvent> events, bool delivered, std::optional<UploadError> error)>;

    virtual ~NimblAPIManager() = default;
    virtual void start(APIManagerDependencies dependencies) = 0;
    /// Calls the completion exactly once.
    virtual void send(std::vector<StoredEvent> events, Completion completion) = 0;
};

class NimblAPIManagerImpl final : public NimblAPIManager, public std::enable_shared_from_this<NimblAPIManagerImpl> {
public:
    /// "delta", "last_event_timestamp"
    static const storages::KVStorageKey<double>& deltaKey();
    static const storages::KVStorageKey<double>& lastEventTimestampKey();

    void start(APIManagerDependencies dependencies) override;
    void send(std::vector<StoredEvent> events, Completion completion) override;

    /// The compressed body, or none when nothing of the batch can be sent.
    std::optional<platform::Data> prepareBody(const std::vector<StoredEvent>& events, double now,
                                              std::optional<double> delta,
                                              std::optional<double> lastEventTimestamp) const;
    /// The endpoint the next send starts at (none: the base URL).
    std::optional<platform::URL> currentEndpoint() const;

private:
    const APIManagerDependencies& dependencies() const;
    void attempt(std::vector<StoredEvent> events, platform::URL endpoint, std::vector<platform::URL> remaining,
                 Completion completion);
    void answer(const std::vector<StoredEvent>& events, const std::optional<platform::Data>& data,
                const std::optional<platform::net::HTTPURLResponse>& response,
                const std::optional<platform::Error>& error, const Completion& completion);

    std::optional<APIManagerDependencies> unwrappedDependencies_;
    mutable std::mutex endpointMutex_;
    std::optional<platform::URL> currentEndpoint_;
};

/// Deflate with the gzip wrapper (zlib: default level, window bits 31,
/// memory level 9, default strategy). Throws std::runtime_error with the
/// compressor's message when it fails.
platform::Data gzip(const platform::Data& bytes);

/// The signature of an upload (lower-case hex HMAC-SHA-512).
std::string uploadSignature(const std::string& url, const platform::Data& body, const std::string& timestamp,
                            const std::string& requestId, const std::string& key);

}  // namespace nimbl
