/*
 * Builds the live legal client from a backend, stored legal state and tracking consent. Its state
 * is derived anew by makeState from the setup response, the last skipped terms version and whether
 * consent is pending; stateStream repeats this when one of the three changes. Recording operations
 * hop to the main actor, mark the privacy notice as shown and send the cached versions inside
 * track, which logs start and outcome. Skipping only stores a version locally. The closures share
 * one LiveContext, so a skip made through one is seen by the others.
 */
#include "Tinglet/ErrorInfo.hpp"
#include "ZNTLegalImplementation/LegalClientLive.hpp"

#include "ZNTLegalImplementation/LegalAcceptanceDecision.hpp"
#include "ZNTLegalImplementation/LegalMenuItems.hpp"
#include "ZNTLegalImplementation/LegalRequests.hpp"
#include "platform/concurrency/MainActor.hpp"
#include "platform/foundation/ISO8601DateFormatter.hpp"
#include "platform/foundation/UUID.hpp"

namespace zntlegal {

namespace {

// The formatter is built on first use and then shared; initialization of a function-local static
// is thread-safe.
const platform::ISO8601DateFormatter& effectiveDateFormatter() {
    static const platform::ISO8601DateFormatter formatter;
    return formatter;
}

/// Whether the backend asks about a document the user last answered for `last`.
bool notify(const std::optional<std::string>& last, const std::string& current, bool shouldNotify) {
    // A document already answered in its current version is not asked about again, even if the
    // backend's flag is set. With no earlier answer the flag alone decides.
    if (last && *last == current) return false;
    return shouldNotify;
}

/// What the client's operations share.
struct LiveContext {
    LegalBackend backend;
    std::shared_ptr<LegalStateManager> legalState;
    ConsentStateAccess consent;
    tinglet::Tinglet tinglet;  // scoped with "legal"

    ZNTLegal::State stateFor(const LegalSetupResponse& response) const {
        return makeState(legalState->current().lastSkippedTermsOfServiceVersion, consent.pendingConsent(), response);
    }
};

using Send = std::function<platform::Task<void>(const LegalSetupResponse&)>;

/// A recording: on the main actor, the privacy notice counts as shown; then,
/// with a cached response, the monitored request.
platform::Task<void> recording(std::shared_ptr<const LiveContext> context, std::string category,
                               std::function<std::map<std::string, std::string>(const LegalSetupResponse&)> info,
                               Send send) {
    co_await platform::MainActor::hop();
    // Comes before the check for a cached response, so the notice counts as shown even when
    // nothing can be sent. In that case the task ends normally, without a request or a log entry.
    context->consent.markPrivacyNoticeShown();
    const std::optional<LegalSetupResponse> cached = context->backend.cachedSetupResponse();
    if (!cached) co_return;
    // Captures its own copies of send and the response, so the operation does not depend on this
    // coroutine's locals.
    std::function<platform::Task<void>()> operation = [send, response = *cached]() -> platform::Task<void> {
        return send(response);
    };
    auto tracking = track(context->tinglet, std::move(category), info(*cached), std::move(operation));
    co_await tracking;
}

platform::Task<void> onMain(platform::Task<void> request) {
    co_await platform::MainActor::hop();
    co_await request;
}

}  // namespace

// Adapts the consent manager to the three operations the client needs. The snapshot and the stream
// use the same test, so they agree on what pending means.
ConsentStateAccess consentStateAccess(std::shared_ptr<TrackingConsentStateManager> manager) {
    auto pending = [](const TrackingConsentInternalState& state) {
        // Once the flag is set, consent is no longer pending in this session, even if trackers are
        // still undefined.
        return !state.hasShownPPAckInCurrentSession && hasUndefinedConsent(state.trackers);
    };
    return ConsentStateAccess{
        [manager, pending] { return pending(manager->read()); },
        [manager] { manager->write([](TrackingConsentInternalState& state) { state.hasShownPPAckInCurrentSession = true; }); },
        [manager, pending] { return manager->sequenceMulticast->makeStream().map(pending); }};
}

// Adds the local skip to the backend's answer. If version 5 is to be notified and was skipped, the
// result is false; once the backend moves to version 6 the stored 5 no longer matches and the user
// is asked again.
bool shouldAcceptNewTermsOfService(const std::optional<std::string>& lastSkippedVersion,
                                   const LegalSetupResponse& response) {
    if (!notify(response.lastAcceptedVersion, response.tosVersion, response.shouldNotifyTermsOfService)) return false;
    return !lastSkippedVersion || *lastSkippedVersion != response.tosVersion;
}

bool shouldAcknowledgeNewPrivacyNotice(const LegalSetupResponse& response) {
    return notify(response.lastAcknowledgedVersion, response.pnVersion, response.shouldNotifyPrivacyPolicy);
}

// Combines the three inputs without reading any shared state, so callers can pass a value just
// received from a stream.
ZNTLegal::State makeState(const std::optional<std::string>& lastSkippedVersion, bool pendingConsent,
                          const LegalSetupResponse& response) {
    ZNTLegal::TermsOfService terms{
        response.tosURL,
        response.tosVersion,
        response.lastAcceptedVersion,
        effectiveDateFormatter().date(response.tosEffectiveDateString).value_or(platform::Date::distantPast()),
        shouldAcceptNewTermsOfService(lastSkippedVersion, response),
        response.termsOfServiceUpdateMessage};
    ZNTLegal::PrivacyNotice privacy{response.pnURL, response.pnVersion, response.lastAcknowledgedVersion,
                                    pendingConsent || shouldAcknowledgeNewPrivacyNotice(response)};
    return ZNTLegal::State{std::move(terms), std::move(privacy)};
}

// Wraps an operation in a started entry and then a failed or completed one. All carry the same
// random id, which ties them together. A failure is logged and thrown on, so the caller still sees
// it.
platform::Task<void> track(tinglet::Tinglet tinglet, std::string category, std::map<std::string, std::string> info,
                           std::function<platform::Task<void>()> operation) {
    tinglet::DebugEvent::Info values;
    // info was taken by value, so its texts can be moved out without affecting the caller.
    for (auto& [key, text] : info) values.emplace(key, brasko::JSONValue(std::move(text)));
    const tinglet::DebugEvent event(tinglet::DebugEvent::Severity::info, {std::move(category)}, std::nullopt,
                                    std::nullopt, std::move(values));
    const std::optional<std::string> id = platform::UUID::random().uuidString();
    tinglet.failableOperations.trackStarted(event, id, tinglet::CallSite::current());
    try {
        auto running = operation();
        co_await running;
    } catch (...) {
        tinglet.failableOperations.trackFailed(event, id, std::current_exception(), tinglet::CallSite::current());
        throw;
    }
    // Stands outside the try block, so an exception raised while logging completion is not
    // recorded as a failed operation.
    tinglet.failableOperations.trackCompleted(event, id, tinglet::CallSite::current());
}

ZNTLegal live(LegalBackend backend, LegalStateStorage storage, std::shared_ptr<nimbl::NimblManager> nimbl,
              secretmenu::SecretMenu secretMenu, tinglet::Tinglet tinglet, ConsentStateAccess consentState,
              TrackingConsentClient trackingConsentClient) {
    const tinglet::Tinglet scoped = tinglet.pullback({"legal"});
    // Shared by pointer, so the closures below keep the context alive after this function returns.
    // The context is const, but the state manager it points to can still be changed.
    const auto context = std::make_shared<const LiveContext>(
        LiveContext{backend, std::make_shared<LegalStateManager>(std::move(storage), scoped), std::move(consentState),
                    scoped});

    auto cachedState = [context]() -> std::optional<ZNTLegal::State> {
        const auto cached = context->backend.cachedSetupResponse();
        if (!cached) return std::nullopt;
        return context->stateFor(*cached);
    };

    auto firstLegalAcceptance = [context]() {
        return recording(
            context, "first_legal_acceptance",
            [](const LegalSetupResponse& r) {
                return std::map<std::string, std::string>{{"tos_version", r.tosVersion}, {"pn_version", r.pnVersion}};
            },
            [backend = context->backend](const LegalSetupResponse& r) {
                return onMain(sendFirstLegalAcceptance(backend, r.pnVersion, r.tosVersion));
            });
    };
    auto updateTermsOfService = [context]() {
        return recording(
            context, "update_terms_of_service",
            [](const LegalSetupResponse& r) { return std::map<std::string, std::string>{{"version", r.tosVersion}}; },
            [backend = context->backend](const LegalSetupResponse& r) {
                return onMain(acceptTermsOfService(backend, r.tosVersion));
            });
    };
    auto updatePrivacyNotice = [context]() {
        return recording(
            context, "update_privacy_notice",
            [](const LegalSetupResponse& r) { return std::map<std::string, std::string>{{"version", r.pnVersion}}; },
            [backend = context->backend](const LegalSetupResponse& r) {
                return onMain(acknowledgePrivacyNotice(backend, r.pnVersion));
            });
    };

    auto skipTermsOfServiceUpdate = [context]() {
        const auto cached = context->backend.cachedSetupResponse();
        // Without a cached response there is no version to skip, so nothing is logged or stored.
        if (!cached) return;
        context->tinglet.track(tinglet::DebugEvent(tinglet::DebugEvent::Severity::info,
                                                   {"skip_terms_of_service_update"}, std::nullopt, std::nullopt,
                                                   {{"version", brasko::JSONValue(cached->tosVersion)}}),
                               tinglet::CallSite::current());
        // Stores the version that was skipped, not a yes or no, so a later version asks again.
        context->legalState->set(LegalInternalState{cached->tosVersion});
    };

    // Merges three sources of change. Each one uses the value it was just given and reads the
    // other inputs at that moment, so an emitted state combines the new value with the current
    // rest.
    auto stateStream = [context]() {
        auto fromBackend = context->backend.setupResponseStream().map(
            [context](const LegalSetupResponse& response) { return context->stateFor(response); });
        auto fromLegalState = context->legalState->changes().compactMap(
            [context](const LegalInternalState& internal) -> std::optional<ZNTLegal::State> {
                const auto cached = context->backend.cachedSetupResponse();
                // The skip above stores a version only with a cached response, so a change without
                // one is unexpected: it is reported and emits nothing.
                if (!cached) {
                    context->tinglet.assertionFailure("cached_setup_response_missing", {});
                    return std::nullopt;
                }
                return makeState(internal.lastSkippedTermsOfServiceVersion, context->consent.pendingConsent(),
                                 *cached);
            });
        auto fromConsent = context->consent.pendingConsentChanges().compactMap(
            [context](bool pending) -> std::optional<ZNTLegal::State> {
                const auto cached = context->backend.cachedSetupResponse();
                // Consent can change before the first setup response arrives, so here the change
                // is dropped without a report.
                if (!cached) return std::nullopt;
                return makeState(context->legalState->current().lastSkippedTermsOfServiceVersion, pending, *cached);
            });
        return fromConsent.merge(fromLegalState.merge(std::move(fromBackend)));
    };

    // The flow receives the same closures as the client, so answers given on the legal screen are
    // recorded and tracked like direct calls.
    auto flow = LegalAcceptanceClient::computeShowLegalFlowIfNeeded(cachedState, firstLegalAcceptance,
                                                                    skipTermsOfServiceUpdate, updateTermsOfService,
                                                                    updatePrivacyNotice, nimbl, scoped);

    ZNTLegal client(cachedState, firstLegalAcceptance, skipTermsOfServiceUpdate, stateStream, updatePrivacyNotice,
                    updateTermsOfService, flow, std::move(trackingConsentClient));
    registerSecretMenuItems(backend, nimbl, secretMenu.registerItems);
    return client;
}

}  // namespace zntlegal

namespace zntlegal {

// Explicit instantiation: it generates makeLive for this settings type here, so code that sees
// only the declaration can link to it. Another settings type would need a line of its own.
template ZNTLegal makeLive<vantor::AppSettings>(vantor::Vantor<vantor::AppSettings> vantorClient,
                                                const std::string& persistenceKey,
                                                std::shared_ptr<nimbl::NimblManager> nimbl,
                                                secretmenu::SecretMenu secretMenu, tinglet::Tinglet tinglet);

}  // namespace zntlegal
