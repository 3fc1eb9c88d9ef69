#pragma once
// The backend client as the rest of the app sees it: an immutable value of
// seven operations, callable from any task or thread. The live value talks
// to the makers' backend; `withDefaultResponse` serves a fixed default setup
// response and calls nothing.
//
//   auto response = co_await client.setup();
//   auto legal = co_await client.request<LegalDocuments>("/v2/users/legal", HTTPRequest::Method::get);
//
// The two developer operations (replacing the cached response, redirecting
// every request to another base URL) carry a leading underscore. The
// developer requests of the experiments pages (listing, forcing segments,
// leaving and rejoining segmentation) and the deletion of the backend user
// are typed requests like any other.
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Brasko/JSONValue.hpp"
#include "Vantor/Experiment.hpp"
#include "Vantor/HTTPRequest.hpp"
#include "Vantor/SetupResponse.hpp"
#include "Vantor/VantorError.hpp"
#include "Vantor/VantorSettings.hpp"
#include "platform/concurrency/AsyncStream.hpp"
#include "platform/concurrency/Task.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/URL.hpp"

namespace vantor {

/// An asynchronous sequence as a pull operation: each call of `next` gives
/// the next element, or none when the sequence has ended.
template <class T>
struct PullSequence {
    std::function<platform::Task<std::optional<T>>()> next;

    /// The elements of a stream.
    static PullSequence from(platform::AsyncStream<T> stream) {
        auto shared = std::make_shared<platform::AsyncStream<T>>(std::move(stream));
        return PullSequence{[shared] { return pull(shared); }};
    }

private:
    static platform::Task<std::optional<T>> pull(std::shared_ptr<platform::AsyncStream<T>> stream) {
        co_return co_await stream->next();
    }
};

struct LiveParameters;

template <VantorSettings AppSettings>
class Vantor {
public:
    using Response = SetupResponse<AppSettings>;

    using CachedSetupResponse = std::function<std::optional<Response>()>;
    using SetupResponseStream = std::function<PullSequence<Response>()>;
    using ForceYieldSetupResponseOnStream = std::function<void(const Response&)>;
    using ForceUpdateCachedSetupResponse = std::function<void(const platform::Data&)>;
    using ForceUpdateBackendEndpointOverride = std::function<void(const std::optional<platform::URL>&)>;
    using Request = std::function<platform::Task<std::any>(HTTPRequest)>;
    using Setup = std::function<platform::Task<Response>()>;

    Vantor(CachedSetupResponse cachedSetupResponse, SetupResponseStream setupResponseStream,
           ForceYieldSetupResponseOnStream forceYieldSetupResponseOnStream,
           ForceUpdateCachedSetupResponse forceUpdateCachedSetupResponse,
           ForceUpdateBackendEndpointOverride forceUpdateBackendEndpointOverride, Request request, Setup setup)
        : _forceUpdateCachedSetupResponse(std::move(forceUpdateCachedSetupResponse)),
          _forceUpdateBackendEndpointOverride(std::move(forceUpdateBackendEndpointOverride)),
          _request(std::move(request)),
          _setup(std::move(setup)),
          cachedSetupResponse(std::move(cachedSetupResponse)),
          setupResponseStream(std::move(setupResponseStream)),
          forceYieldSetupResponseOnStream(std::move(forceYieldSetupResponseOnStream)) {}

    /// Developer operation: the cached response becomes the one decoded from
    /// the bytes; bytes that are no setup answer change nothing.
    ForceUpdateCachedSetupResponse _forceUpdateCachedSetupResponse;
    /// Developer operation: every request goes to this base URL from now on
    /// (none: back to production); the choice is persisted.
    ForceUpdateBackendEndpointOverride _forceUpdateBackendEndpointOverride;
    /// One backend request; gives the body decoded as its response type.
    Request _request;
    /// The setup call.
    Setup _setup;
    /// The setup response kept by the client.
    CachedSetupResponse cachedSetupResponse;
    /// Opens a new subscription to the setup responses the client produces.
    SetupResponseStream setupResponseStream;
    /// Hands a response to every open subscription; the cache is untouched.
    ForceYieldSetupResponseOnStream forceYieldSetupResponseOnStream;

    platform::Task<Response> setup() const { return _setup(); }

    void forceUpdateCachedSetupResponse(const platform::Data& data) const { _forceUpdateCachedSetupResponse(data); }
    void forceUpdateBackendEndpointOverride(const std::optional<platform::URL>& url) const {
        _forceUpdateBackendEndpointOverride(url);
    }

    /// The typed request: the answer's body decoded as T. A value of another
    /// type (a client that answers every request with its setup response)
    /// fails with invalidResponseType.
    template <class T>
    platform::Task<T> request(std::string path, HTTPRequest::Method method,
                              std::map<std::string, std::string> queryParameters = {},
                              std::map<std::string, brasko::JSONValue> bodyParameters = {},
                              std::map<std::string, std::string> additionalHeaders = {}) const {
        return typedRequest<T>(_request, HTTPRequest{std::move(path), method, std::move(queryParameters),
                                                     std::move(bodyParameters), std::move(additionalHeaders),
                                                     ResponseType::of<T>()});
    }

    /// GET `path`: the experiments a developer page lists.
    platform::Task<std::vector<Experiment>> requestExperiments(std::string path) const {
        return request<std::vector<Experiment>>(std::move(path), HTTPRequest::Method::get);
    }
    /// PUT "/v2/secret/experiments": forces, for this user, the segment at
    /// the given index of each named experiment. The answer is a setup
    /// response, cached by the request and not returned.
    platform::Task<void> forceSegments(std::map<std::string, std::int64_t> segmentIndices) const {
        std::map<std::string, brasko::JSONValue> body;
        for (const auto& [name, index] : segmentIndices) body.emplace(name, brasko::JSONValue(index));
        return discarding(request<Response>("/v2/secret/experiments", HTTPRequest::Method::put, {}, std::move(body)));
    }
    /// PUT "/v2/secret/exclude-from-segmentation": this user leaves every experiment.
    platform::Task<void> excludeFromSegmentation() const {
        return discarding(request<Response>("/v2/secret/exclude-from-segmentation", HTTPRequest::Method::put));
    }
    /// DELETE "/v2/secret/exclude-from-segmentation": this user is segmented again.
    platform::Task<void> includeInSegmentation() const {
        return discarding(request<Response>("/v2/secret/exclude-from-segmentation", HTTPRequest::Method::delete_));
    }
    /// DELETE "/v2/secret/users": the backend forgets this user.
    platform::Task<void> deleteBackendUser() const {
        return discarding(request<Response>("/v2/secret/users", HTTPRequest::Method::delete_));
    }

    /// A client that serves the default setup response: the given settings,
    /// their JSON form (null when they cannot be encoded), placeholders for
    /// the rest. Its stream yields that response at every pull, forever.
    static Vantor withDefaultResponse(const AppSettings& appSettings,
                                      VantorModels::SpecialSettings::Experiments experiments)
        requires platform::Encodable<AppSettings>
    {
        brasko::JSONValue json;
        try {
            json = brasko::JSONValue::fromEncodable(appSettings);
        } catch (...) {
            json = brasko::JSONValue::null();
        }
        return serving(Response::makeDefault(appSettings, json, false, false, std::move(experiments)));
    }

    /// The live client over the makers' backend (defined in
    /// "Vantor/VantorLive.hpp", which its callers include). Building it sends
    /// nothing; it loads the persisted state.
    static Vantor live(const LiveParameters& parameters);

    /// A client serving the setup response persisted by an earlier run, or
    /// none when there is none (defined in "Vantor/VantorLive.hpp").
    static std::optional<Vantor> cached(const std::string& persistenceKey,
                                        const std::optional<std::string>& storageDirectoryName);

    /// A client that touches nothing and serves `response` everywhere: from
    /// the setup, every request and the cache, and at every pull of its
    /// streams; its developer operations and forced yields do nothing.
    static Vantor serving(Response served) {
        const auto response = std::make_shared<const Response>(std::move(served));
        return Vantor(
            [response] { return std::optional<Response>(*response); },
            [response] { return PullSequence<Response>{[response] { return just(std::optional<Response>(*response)); }}; },
            [](const Response&) {}, [](const platform::Data&) {}, [](const std::optional<platform::URL>&) {},
            [response](HTTPRequest) { return just(std::any(*response)); }, [response] { return just(*response); });
    }

private:
    static platform::Task<void> discarding(platform::Task<Response> requesting) {
        static_cast<void>(co_await std::move(requesting));
    }

    template <class T>
    static platform::Task<T> just(T value) {
        co_return value;
    }

    template <class T>
    static platform::Task<T> typedRequest(Request send, HTTPRequest request) {
        const std::string name = request.responseType.name;
        auto sending = send(std::move(request));
        std::any value = co_await sending;
        if (auto* typed = std::any_cast<T>(&value)) co_return std::move(*typed);
        throw VantorError::invalidResponseType(std::make_exception_ptr(
            std::runtime_error("The response received from Vantor is not of type " + name)));
    }
};

}  // namespace vantor
