/*
 * Runs one delivery of the search-ads token as a coroutine: fetch, publish to the analytics
 * library, then settle the once-only report with the state actor. The closure that live returns
 * starts updateAndTrack on a shared block of dependencies each time it is given a trigger. The
 * default fetcher turns the synchronous AdServices call into an awaitable one. The once-only flag
 * lives in StateManager, so both triggers work against the same flag.
 */
#include "UserTrackingImplementation/ASAAttribution.hpp"

#include "platform/concurrency/CheckedContinuation.hpp"
#include "platform/foundation/UUID.hpp"
#include "platform/system/AdServicesAttribution.hpp"

namespace usertracking {
namespace {

// Shared and const after live has filled it, so overlapping runs can use one block without copying
// it.
struct Dependencies {
    ASAAttribution::TokenFetcher fetchToken;
    std::shared_ptr<nimbl::NimblManager> nimbl;
    tinglet::Tinglet tinglet;
    std::shared_ptr<StateManager> stateManager;
};

void reportAttribution(nimbl::NimblManager& nimbl, const std::string& token, ASAAttribution::Trigger trigger) {
    nimbl.trackUserAction("asa_attribution", {{"asa_attribution_token", brasko::JSONValue(token)},
                                              {"asa_attribution_trigger", brasko::JSONValue(analyticsText(trigger))}});
}

// The pointer is taken by value: the coroutine frame then owns a share of the dependencies and
// keeps them alive while the run is suspended.
platform::Task<void> updateAndTrack(std::shared_ptr<const Dependencies> d, ASAAttribution::Trigger trigger) {
    const tinglet::DebugEvent event{tinglet::DebugEvent::Severity::info, {"retrieve_token"}, std::nullopt,
                                    std::nullopt, {}};
    // One new ID per run goes to trackStarted and to whichever of trackFailed or trackCompleted
    // follows, which ties the two reports together when runs overlap.
    const std::string operationID = platform::UUID().uuidString();
    d->tinglet.failableOperations.trackStarted(event, operationID, tinglet::CallSite::current());

    // Carries the error out of the handler, so that it is reported first and then rethrown
    // unchanged to whoever awaits the run.
    std::exception_ptr failure;
    ASAAttribution::Token token;
    try {
        token = co_await d->fetchToken();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        d->tinglet.failableOperations.trackFailed(event, operationID, failure, tinglet::CallSite::current());
        std::rethrow_exception(failure);
    }
    d->tinglet.failableOperations.trackCompleted(event, operationID, tinglet::CallSite::current());

    d->nimbl->addTechnicalEvents({"asa_attribution"});
    d->nimbl->updateUserInfo({{"asa_attribution_token", brasko::JSONValue(token.value)}});
    // This path reports without asking for the flag but still sets it. If the user allows tracking
    // today, the next launch reads true and its start-up run sends the event and the property but
    // no user action.
    if (trigger == ASAAttribution::Trigger::afterTrackingAuthorized) {
        reportAttribution(*d->nimbl, token.value, trigger);
        co_await d->stateManager->markASAAttributionTokenReceived();
        co_return;
    }
    // The check and the mark are separate turns on the actor: two runs that
    // overlap may both report, and the flag is still written once.
    if (co_await d->stateManager->hasReceivedASAAttributionToken()) co_return;
    // Reporting comes before marking: a process that ends between the two can report again at the
    // next launch, whereas the other order could lose the report.
    reportAttribution(*d->nimbl, token.value, trigger);
    co_await d->stateManager->markASAAttributionTokenReceived();
}

platform::Task<ASAAttribution::Token> fetchPlatformToken() {
    co_return co_await platform::withCheckedThrowingContinuation<ASAAttribution::Token>(
        [](platform::CheckedContinuation<ASAAttribution::Token, true> continuation) {
            static_cast<void>(platform::startTask([continuation] {
                // Both outcomes must resume the continuation. Without the catch, an error from the
                // platform would leave the awaiting run suspended for good.
                try {
                    continuation.resume(ASAAttribution::Token{platform::system::AdServicesAttribution::attributionToken()});
                } catch (...) {
                    continuation.resumeThrowing(ASAAttribution::Error::failedTokenRetrieve(std::current_exception()));
                }
            }));
        });
}

}  // namespace

// Gives an object such as {"value":"abc"}; decode reads the same key, so the two must change
// together.
void ASAAttribution::Token::encode(platform::Encoder& encoder) const {
    auto container = encoder.container();
    container.encode("value", value);
}

ASAAttribution::Token ASAAttribution::Token::decode(platform::Decoder& decoder) {
    auto container = decoder.container();
    return Token{container.decode<std::string>("value")};
}

ASAAttribution ASAAttribution::live(TokenFetcher asaAttributionClient, std::shared_ptr<nimbl::NimblManager> nimbl,
                                    tinglet::Tinglet tinglet, std::shared_ptr<StateManager> stateManager) {
    auto dependencies = std::make_shared<const Dependencies>(
        Dependencies{std::move(asaAttributionClient), std::move(nimbl), std::move(tinglet), std::move(stateManager)});
    return ASAAttribution{[dependencies](Trigger trigger) { return updateAndTrack(dependencies, trigger); }};
}

ASAAttribution::TokenFetcher ASAAttribution::platformTokenFetcher() { return &fetchPlatformToken; }

std::string_view analyticsText(ASAAttribution::Trigger trigger) noexcept {
    // Anything but appStartUp gets the second text, so a new trigger needs a branch of its own
    // here.
    return trigger == ASAAttribution::Trigger::appStartUp ? "app_start_up" : "after_tracking_authorized";
}

}  // namespace usertracking
