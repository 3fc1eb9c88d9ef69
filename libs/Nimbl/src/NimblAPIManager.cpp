/*
 * Uploads batches of stored events as signed, gzipped JSON and reports the outcome through a
 * completion. send orders the endpoints, attempt builds and posts the request, and its callback
 * either moves on to the next endpoint or passes the final result to answer. Two things carry over
 * between uploads: the endpoint that last worked, guarded by endpointMutex_, and the delta and
 * last event timestamp in the key-value store, which answer saves and the next attempt sends back.
 * start must be called before send.
 */
#include "Nimbl/NimblAPIManager.hpp"

#include <zlib.h>

#include <cmath>
#include <stdexcept>

#include "Cryptalis/HMAC.hpp"
#include "UploadWire.hpp"
#include "platform/core/Console.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/EncodingError.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/JSONEncoder.hpp"
#include "platform/foundation/URLRequest.hpp"
#include "platform/foundation/UUID.hpp"

namespace nimbl {
namespace {

using brasko::JSONValue;

// Applies to each request separately, so a batch that tries three endpoints in turn can use it up
// three times.
constexpr double requestTimeout = 60;

/// A debug print: the text in quotation marks on the console.
void debugPrint(const std::string& text) { platform::console::print("\"" + text + "\""); }

// The search resumes after the inserted text, so a replacement that itself contains the searched
// text is not replaced again. The searched text must not be empty, as an empty one matches
// everywhere and the loop would not end.
std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

platform::JSONEncoder sortedEncoder() {
    platform::JSONEncoder encoder;
    encoder.outputFormatting = platform::JSONEncoder::OutputFormatting::sortedKeys;
    return encoder;
}

// Collects only the member names of action_info, not their values, for the debug report in
// prepareBody. The array is empty if the entry is missing or is not an object.
JSONValue actionInfoKeys(const StoredEvent& event) {
    JSONValue::Array keys;
    auto info = event.data.find("action_info");
    if (info != event.data.end()) {
        if (const auto* members = info->second.objectValue()) {
            for (const auto& [key, value] : *members) keys.push_back(JSONValue::string(key));
        }
    }
    return JSONValue::array(std::move(keys));
}

JSONValue codingPathTexts(const platform::CodingPath& path) {
    JSONValue::Array keys;
    for (const auto& key : path) keys.push_back(JSONValue::string(key.stringValue));
    return JSONValue::array(std::move(keys));
}

}  // namespace

std::string description(const UploadError& error) {
    if (const auto* server = std::get_if<ServerError>(&error)) return server->text();
    return std::get<platform::Error>(error).localizedDescription();
}

// Compresses the whole input in memory and throws std::runtime_error on failure, which prepareBody
// catches.
platform::Data gzip(const platform::Data& bytes) {
    z_stream stream{};
    // The window bits 31 are 15 for the largest window plus 16, which makes zlib write a gzip
    // header and trailer instead of its own format. The Content-Encoding header set in attempt
    // relies on this.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error(stream.msg ? stream.msg : "deflateInit2 failed");
    }
    // deflateBound gives an upper limit for the output size, so one pass through the loop is
    // normally enough.
    std::vector<std::uint8_t> out(deflateBound(&stream, static_cast<uLong>(bytes.size())) + 32);
    stream.next_in = const_cast<Bytef*>(bytes.bytes().data());
    stream.avail_in = static_cast<uInt>(bytes.size());
    int status = Z_OK;
    while (status == Z_OK) {
        // With Z_FINISH, Z_OK means that the output space ran out before the end, so the buffer is
        // doubled and deflate is called again.
        if (stream.total_out >= out.size()) out.resize(out.size() * 2);
        // Worked out anew on each pass, because resize may have moved the buffer; total_out is the
        // number of bytes already written.
        stream.next_out = out.data() + stream.total_out;
        stream.avail_out = static_cast<uInt>(out.size() - stream.total_out);
        status = deflate(&stream, Z_FINISH);
    }
    // The message and the byte count are taken from the stream before deflateEnd releases its
    // state.
    const std::string message = stream.msg ? stream.msg : "deflate failed with status " + std::to_string(status);
    const auto written = stream.total_out;
    deflateEnd(&stream);
    if (status != Z_STREAM_END) throw std::runtime_error(message);
    out.resize(written);
    return platform::Data(std::move(out));
}

// Joins the URL, the body in hex, the timestamp and the request ID with colons and returns the
// HMAC-SHA512 of that text in hex. For the body bytes 0x10 0x20, timestamp 1700000000000 and
// request ID R, the text ends in ":1020:1700000000000:R". The URL enters with http even if the
// request uses https, so whoever checks the signature must apply the same replacement.
std::string uploadSignature(const std::string& url, const platform::Data& body, const std::string& timestamp,
                            const std::string& requestId, const std::string& key) {
    const std::string message = replaceAll(url, "https://", "http://") + ":" + body.hexString() + ":" + timestamp +
                                ":" + requestId;
    const auto mac = cryptalis::HMAC::authenticate(
        std::span(reinterpret_cast<const std::uint8_t*>(message.data()), message.size()),
        std::span(reinterpret_cast<const std::uint8_t*>(key.data()), key.size()), cryptalis::HMAC::Algorithm::SHA512);
    return mac.hexString();
}

const storages::KVStorageKey<double>& NimblAPIManagerImpl::deltaKey() {
    static const storages::KVStorageKey<double> key("delta");
    return key;
}

const storages::KVStorageKey<double>& NimblAPIManagerImpl::lastEventTimestampKey() {
    static const storages::KVStorageKey<double> key("last_event_timestamp");
    return key;
}

const APIManagerDependencies& NimblAPIManagerImpl::dependencies() const {
    if (!unwrappedDependencies_) platform::fatalError("Call start before using the APIManager");
    return *unwrappedDependencies_;
}

void NimblAPIManagerImpl::start(APIManagerDependencies dependencies) {
    std::lock_guard lock(endpointMutex_);
    // Copied before the next line moves the dependencies away, after which baseURL could no longer
    // be read from the parameter.
    currentEndpoint_ = dependencies.baseURL;
    unwrappedDependencies_ = std::move(dependencies);
}

// Returns a copy made under the lock, so the caller can use it while a finished upload sets a new
// endpoint.
std::optional<platform::URL> NimblAPIManagerImpl::currentEndpoint() const {
    std::lock_guard lock(endpointMutex_);
    return currentEndpoint_;
}

// Starts with the endpoint that worked last and keeps the others as fallbacks in their configured
// order. With base A, secondaries B, C and A, and B as current endpoint, duplicates are dropped to
// A, B, C; the first attempt goes to B and the remaining list is A, C.
void NimblAPIManagerImpl::send(std::vector<StoredEvent> events, Completion completion) {
    const auto& deps = dependencies();
    std::vector<platform::URL> endpoints;
    auto addEndpoint = [&](const platform::URL& url) {
        for (const auto& known : endpoints) {
            if (known == url) return;
        }
        endpoints.push_back(url);
    };
    addEndpoint(deps.baseURL);
    for (const auto& url : deps.secondaryURLs) addEndpoint(url);
    // The current endpoint can be empty, as answer clears it when there is no response; the base
    // URL then goes first.
    const platform::URL first = currentEndpoint().value_or(deps.baseURL);
    std::vector<platform::URL> remaining;
    for (const auto& url : endpoints) {
        if (!(url == first)) remaining.push_back(url);
    }
    attempt(std::move(events), first, std::move(remaining), std::move(completion));
}

// Tries the whole batch in one go and falls back to testing event by event only if that fails.
// Nullopt means that there is nothing to send, because no event could be encoded or compression
// failed.
std::optional<platform::Data> NimblAPIManagerImpl::prepareBody(const std::vector<StoredEvent>& events, double now,
                                                               std::optional<double> delta,
                                                               std::optional<double> lastEventTimestamp) const {
    const auto encoder = sortedEncoder();
    wire::ServerBody body{delta, lastEventTimestamp, events};
    // Stamps the copies inside the body; the caller's events keep their own value and are the ones
    // handed to the completion.
    for (auto& event : body.events) event.requestTimestamp = now;

    std::optional<platform::Data> json;
    try {
        json = encoder.encode(body);
    } catch (const platform::EncodingError&) {
        // One event that cannot be encoded would otherwise block the entire batch. If the second
        // of three events fails, it is reported with its key names and error path, and the body
        // goes out with the first and third.
        std::vector<StoredEvent> encodable;
        for (auto& event : body.events) {
            try {
                (void)encoder.encodeToNode(event);
                encodable.push_back(std::move(event));
            } catch (const platform::EncodingError& error) {
                dependencies().tinglet.track(
                    tinglet::DebugEvent{tinglet::DebugEvent::Severity::error,
                                        {"json_encoding_error"},
                                        "Received an event with a value which isn’t encodable as a JSON array or "
                                        "JSON object",
                                        std::nullopt,
                                        {{"event_info_keys", actionInfoKeys(event)},
                                         {"debug_description", JSONValue::string(error.debugDescriptionText())},
                                         {"error_coding_path", codingPathTexts(error.codingPath())}}},
                    tinglet::CallSite::current());
            }
        }
        if (encodable.empty()) return std::nullopt;
        body.events = std::move(encodable);
        try {
            json = encoder.encode(body);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    try {
        return gzip(*json);
    } catch (const std::runtime_error& error) {
        dependencies().tinglet.track(
            tinglet::DebugEvent{tinglet::DebugEvent::Severity::error,
                                {"gzip_error"},
                                "Could not gzip the JSON encoded data",
                                std::nullopt,
                                {{"error_message", JSONValue::string(error.what())}}},
            tinglet::CallSite::current());
        return std::nullopt;
    }
}

// Builds the request from scratch for each endpoint, because the signature depends on the URL and
// the times and request ID should belong to this attempt.
void NimblAPIManagerImpl::attempt(std::vector<StoredEvent> events, platform::URL endpoint,
                                  std::vector<platform::URL> remaining, Completion completion) {
    const auto& deps = dependencies();
    const double sendTime = platform::Date::now().timeIntervalSince1970();
    const auto delta = deps.kvStorage->value(deltaKey());
    const auto lastEventTimestamp = deps.kvStorage->value(lastEventTimestampKey());
    auto body = prepareBody(events, sendTime, delta, lastEventTimestamp);
    // Without a body no request is made; the completion runs at once, before attempt returns, with
    // true and no error.
    if (!body) {
        completion(std::move(events), true, std::nullopt);
        return;
    }
    const std::string requestId = platform::UUID::random().uuidString();
    const double signingTime = platform::Date::now().timeIntervalSince1970();
    // Whole milliseconds, cut and not rounded: 1700000000.1239 seconds becomes "1700000000123".
    // The same text goes into the header and the signature, which must agree.
    const std::string timestamp = std::to_string(static_cast<long long>(std::trunc(signingTime * 1000)));

    platform::URLRequest request(endpoint, platform::URLRequest::CachePolicy::useProtocolCachePolicy, requestTimeout);
    request.setHTTPMethod("POST");
    request.setValue("application/json", "Content-Type");
    request.setValue("gzip", "Content-Encoding");
    request.setValue(deps.zntID, "Znt-Id");
    request.setValue(deps.clientId, "Nimbl-Client-ID");
    request.setValue(deps.isTestEnvironment ? "true" : "false", "Nimbl-Tester");
    request.setValue(deps.nimblVersion, "Nimbl-Version");
    request.setValue("Sha512", "Quillet-Protocol");
    request.setValue(timestamp, "Quillet-Timestamp");
    request.setValue(requestId, "Quillet-Request-Id");
    // Signs the compressed bytes that are actually sent, and must do so before the body is moved
    // into the request below.
    request.setValue(uploadSignature(endpoint.absoluteString(), *body, timestamp, requestId, deps.quilletKey),
                     "Quillet-Signature");
    request.setHTTPBody(std::move(*body));

    // The callback holds this pointer, so the manager stays alive until the request has finished.
    // It requires that the manager is owned by a shared_ptr.
    auto self = shared_from_this();
    auto task = deps.urlSession.dataTask(
        std::move(request),
        [self, events = std::move(events), remaining = std::move(remaining), completion = std::move(completion)](
            std::optional<platform::Data> data, std::optional<platform::net::HTTPURLResponse> response,
            std::optional<platform::Error> error) mutable {
            const bool succeeded =
                !error && response && response->statusCode() >= 200 && response->statusCode() <= 299;
            // A failure is passed on only when no endpoint is left. With A and C remaining after a
            // 500 from B, A is taken off the list and tried next, with C still in reserve, and the
            // completion has not been called yet.
            if (!succeeded && !remaining.empty()) {
                platform::URL next = remaining.front();
                remaining.erase(remaining.begin());
                self->attempt(std::move(events), std::move(next), std::move(remaining), std::move(completion));
                return;
            }
            self->answer(events, data, response, error, completion);
        });
    task->resume();
}

// Handles the final outcome of a batch: calls the completion once, then updates the values kept
// for the next request.
void NimblAPIManagerImpl::answer(const std::vector<StoredEvent>& events, const std::optional<platform::Data>& data,
                                 const std::optional<platform::net::HTTPURLResponse>& response,
                                 const std::optional<platform::Error>& error, const Completion& completion) {
    const auto& deps = dependencies();
    std::optional<wire::ServerResponse> values;
    if (error) {
        completion(events, false, UploadError(*error));
        debugPrint("[NIMBL] Error detected: " + error->debugDescription());
    } else if (response && (response->statusCode() < 200 || response->statusCode() > 299)) {
        // Stands if there is no body or it cannot be decoded, so the caller gets at least the
        // status code.
        ServerError serverError = ServerError::unknown(response->statusCode());
        if (data) {
            try {
                const auto body = platform::JSONDecoder{}.decode<wire::ServerErrorBody>(*data);
                serverError = ServerError::from(response->statusCode(), body.errorCode, body.errorDescription);
            } catch (const std::exception&) {
            }
        }
        debugPrint("[NIMBL] Server Error: " + serverError.text());
        completion(events, false, UploadError(serverError));
    } else {
        debugPrint("[NIMBL] Events sent successfully to nimbl");
        {
            // The lock ends with this block, before the completion runs. A completion that calls
            // send needs the same mutex through currentEndpoint and would otherwise wait on its
            // own thread.
            std::lock_guard lock(endpointMutex_);
            if (response) {
                // Makes the next send begin with the URL that answered this time.
                currentEndpoint_ = response->url();
            } else {
                currentEndpoint_.reset();
            }
        }
        // Called before the answer is decoded, so an unreadable response body does not turn a
        // delivered batch into a failure.
        completion(events, true, std::nullopt);
        if (data) {
            try {
                values = platform::JSONDecoder{}.decode<wire::ServerResponse>(*data);
            } catch (const std::exception& decoding) {
                debugPrint(decoding.what());
            }
        }
    }
    // Values exist only after a successful upload with a readable body. In all other cases both
    // entries are removed, so the next request goes out without them and not with outdated ones.
    if (values) {
        deps.kvStorage->store(values->delta, deltaKey());
        deps.kvStorage->store(values->lastEventTimestamp, lastEventTimestampKey());
    } else {
        deps.kvStorage->removeValue(deltaKey());
        deps.kvStorage->removeValue(lastEventTimestampKey());
    }
}

}  // namespace nimbl
