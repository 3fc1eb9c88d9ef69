#pragma once
// Delivers the search-ads attribution token to the analytics library. Each
// run fetches a fresh token (an operation reported to the monitoring client
// as "retrieve_token"), registers "asa_attribution" as a technical event,
// sets the user property "asa_attribution_token", and reports the user
// action "asa_attribution" with its trigger: always after the user allowed
// tracking, and at start only until it was reported once per installation.
// A failed fetch is reported as a failed operation and thrown; nothing else
// happens.
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "Nimbl/NimblManager.hpp"
#include "Tinglet/Tinglet.hpp"
#include "UserTrackingImplementation/StateManager.hpp"
#include "platform/concurrency/Task.hpp"
#include "platform/foundation/Coding.hpp"

namespace usertracking {

struct ASAAttribution {
    enum class Trigger { appStartUp, afterTrackingAuthorized };

    struct Token {
        std::string value;
        friend bool operator==(const Token&, const Token&) = default;
        void encode(platform::Encoder& encoder) const;
        static Token decode(platform::Decoder& decoder);
    };

    /// The platform could not give a token; carries the platform's error.
    class Error : public std::exception {
    public:
        static Error failedTokenRetrieve(std::exception_ptr platformError) { return Error(std::move(platformError)); }
        const std::exception_ptr& platformError() const noexcept { return platformError_; }
        const char* what() const noexcept override { return "ASAAttribution.Error.failedTokenRetrieve"; }

    private:
        explicit Error(std::exception_ptr error) : platformError_(std::move(error)) {}
        std::exception_ptr platformError_;
    };

    using TokenFetcher = std::function<platform::Task<Token>()>;

    std::function<platform::Task<void>(Trigger)> updateAndTrackToken;

    static ASAAttribution live(TokenFetcher asaAttributionClient, std::shared_ptr<nimbl::NimblManager> nimbl,
                               tinglet::Tinglet tinglet, std::shared_ptr<StateManager> stateManager);
    /// AdServices' token, fetched in a task of its own; failures become
    /// Error::failedTokenRetrieve.
    static TokenFetcher platformTokenFetcher();
};

/// "app_start_up", "after_tracking_authorized".
std::string_view analyticsText(ASAAttribution::Trigger trigger) noexcept;

}  // namespace usertracking
