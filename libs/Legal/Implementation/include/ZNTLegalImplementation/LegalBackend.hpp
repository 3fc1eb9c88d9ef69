#pragma once
// The backend client as the legal library uses it: the legal facts of the
// cached setup response and of every response the client caches from now
// on, and one request operation whose reply is a setup response.
//
//   auto backend = zntlegal::LegalBackend::over(vantorClient);
//   co_await zntlegal::acceptTermsOfService(backend, "2.0");
//
// `over` keeps a copy of the client value. The library reads nothing else of
// the setup response, so the rest of the library is not generic over the
// host's settings type.
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "Brasko/JSONValue.hpp"
#include "Vantor/HTTPRequest.hpp"
#include "Vantor/SetupResponse.hpp"
#include "Vantor/Vantor.hpp"
#include "platform/concurrency/AsyncStream.hpp"
#include "platform/concurrency/Task.hpp"
#include "platform/foundation/URL.hpp"

namespace zntlegal {

/// What the legal library reads of a setup response.
struct LegalSetupResponse {
    std::string tosVersion;
    platform::URL tosURL;
    std::string tosEffectiveDateString;
    std::string pnVersion;
    platform::URL pnURL;
    std::optional<std::string> lastAcceptedVersion;      // the user's terms of service
    std::optional<std::string> lastAcknowledgedVersion;  // the user's privacy notice
    bool shouldNotifyTermsOfService = false;
    bool shouldNotifyPrivacyPolicy = false;
    /// The settings entry "__terms_of_service_update_message__" as text;
    /// absent when missing, null or not a text.
    std::optional<std::string> termsOfServiceUpdateMessage;

    friend bool operator==(const LegalSetupResponse&, const LegalSetupResponse&) = default;
};

/// The settings key of the terms' update message.
inline constexpr const char* termsOfServiceUpdateMessageKey = "__terms_of_service_update_message__";

template <vantor::VantorSettings S>
LegalSetupResponse legalSetupResponse(const vantor::SetupResponse<S>& response) {
    const auto& special = response.settings().specialSettings();
    std::optional<std::string> message;
    try {
        message = response.settings().template value<std::string>(termsOfServiceUpdateMessageKey);
    } catch (...) {
        message.reset();  // not a text: no message, nothing reported
    }
    // An answer without the user or the flags: no versions, nothing to notify.
    const auto& user = response.user();
    const auto& notifications = response.legalNotifications();
    return LegalSetupResponse{special.tosVersion(),
                              special.tosURL(),
                              special.tosEffectiveDateString(),
                              special.pnVersion(),
                              special.pnURL(),
                              user ? user->termsOfService().lastAcceptedVersion() : std::nullopt,
                              user ? user->privacyNotice().lastAcknowledgedVersion() : std::nullopt,
                              notifications && notifications->shouldNotifyTermsOfService(),
                              notifications && notifications->shouldNotifyPrivacyPolicy(),
                              std::move(message)};
}

struct LegalBackend {
    using Body = std::map<std::string, brasko::JSONValue>;
    /// Pulls the next response of one subscription; none when it ended.
    using Pull = std::function<platform::Task<std::optional<LegalSetupResponse>>()>;

    std::function<std::optional<LegalSetupResponse>()> cachedSetupResponse;
    /// A new subscription to the responses the client caches from now on.
    std::function<Pull()> subscribe;
    /// One request answered by a setup response (discarded: the client
    /// caches and publishes it); the client's error is rethrown unchanged.
    std::function<platform::Task<void>(std::string path, vantor::HTTPRequest::Method method, Body body)> request;

    /// The responses of a new subscription as a stream; dropping the stream
    /// ends the subscription.
    platform::AsyncStream<LegalSetupResponse> setupResponseStream() const;

    template <vantor::VantorSettings S>
    static LegalBackend over(vantor::Vantor<S> client) {
        using Response = vantor::SetupResponse<S>;
        return LegalBackend{
            [client]() -> std::optional<LegalSetupResponse> {
                auto cached = client.cachedSetupResponse();
                if (!cached) return std::nullopt;
                return legalSetupResponse(*cached);
            },
            [client]() -> Pull {
                auto sequence = std::make_shared<vantor::PullSequence<Response>>(client.setupResponseStream());
                return [sequence] { return pullFacts<S>(sequence); };
            },
            [client](std::string path, vantor::HTTPRequest::Method method, Body body) {
                return requestSetupResponse<S>(client, std::move(path), method, std::move(body));
            }};
    }

private:
    template <vantor::VantorSettings S>
    static platform::Task<std::optional<LegalSetupResponse>> pullFacts(
        std::shared_ptr<vantor::PullSequence<vantor::SetupResponse<S>>> sequence) {
        auto pulling = sequence->next();
        auto next = co_await pulling;
        if (!next) co_return std::nullopt;
        co_return legalSetupResponse(*next);
    }

    template <vantor::VantorSettings S>
    static platform::Task<void> requestSetupResponse(vantor::Vantor<S> client, std::string path,
                                                     vantor::HTTPRequest::Method method, Body body) {
        auto requesting = client.template request<vantor::SetupResponse<S>>(std::move(path), method, {},
                                                                            std::move(body), {});
        static_cast<void>(co_await requesting);
    }
};

}  // namespace zntlegal
