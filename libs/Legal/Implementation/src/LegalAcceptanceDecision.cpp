/*
 * Decides whether the user must accept or acknowledge legal documents, and runs the screen that
 * asks. The flow reads the legal state, derives a kind and the metadata, and ends at once if any
 * of them is absent. Otherwise it suspends on a continuation while a separate task presents the
 * screen on the main actor. It resumes when the screen signals its end or could not be presented.
 * The screen's answer goes through the send operation, which picks the recordings for the kind.
 */
#include "ZNTLegalImplementation/LegalAcceptanceDecision.hpp"

#include <atomic>

#include "ZNTLegalImplementation/LegalAcceptanceScreen.hpp"
#include "platform/concurrency/CheckedContinuation.hpp"
#include "platform/concurrency/MainActor.hpp"

namespace zntlegal::LegalAcceptanceClient {

namespace {

/// Resumes the flow's continuation once; later signals do nothing.
class Resumption {
public:
    explicit Resumption(platform::CheckedContinuation<void> continuation) : continuation_(std::move(continuation)) {}
    void operator()() {
        // The screen's closure and the fallback in `present` can both signal, and a checked
        // continuation must be resumed exactly once. The atomic exchange lets just the first
        // caller through.
        if (!resumed_.exchange(true)) continuation_.resume();
    }

private:
    platform::CheckedContinuation<void> continuation_;
    std::atomic<bool> resumed_{false};
};

// Built once and then shared as const by every run of the flow. It is initialised by position, so
// a change in field order must be matched in `computeShowLegalFlowIfNeeded`.
struct FlowInputs {
    LegalStateReader legalState;
    Skip skip;
    SendLegalAcceptance send;
    std::shared_ptr<nimbl::NimblManager> nimbl;
    tinglet::Tinglet tinglet;
};

platform::Task<void> present(std::shared_ptr<const FlowInputs> inputs, ZNTLegal::PresentingController presenter,
                             LegalAcceptanceStyle style, LegalAcceptance acceptance,
                             std::shared_ptr<Resumption> resume) {
    co_await platform::MainActor::hop();
    auto screen = std::make_shared<LegalAcceptanceVC>(std::move(acceptance), inputs->send, inputs->skip,
                                                      std::move(style), inputs->nimbl, inputs->tinglet,
                                                      [resume] { (*resume)(); });
    // Without a presenter the screen stays unpresented, and the check below then ends the flow.
    if (presenter) presenter->present(screen, true);
    // A controller that could not present (already presenting, off screen)
    // leaves the screen unpresented: the flow must not wait for it.
    if (!screen->presentingViewController() && !screen->isBeingPresented()) (*resume)();
}

platform::Task<void> runFlow(std::shared_ptr<const FlowInputs> inputs, ZNTLegal::PresentingController presenter,
                             LegalAcceptanceStyle style) {
    const auto state = inputs->legalState();
    if (!state) co_return;
    auto kind = acceptanceKind(*state);
    if (!kind) co_return;
    auto metadata = makeMetadata(inputs->legalState);
    if (!metadata) co_return;
    LegalAcceptance acceptance{std::move(*kind), std::move(*metadata)};
    auto body = [&](platform::CheckedContinuation<void> continuation) {
        auto resume = std::make_shared<Resumption>(std::move(continuation));
        // The task may outlive this call, so it captures copies, while `body` itself may use
        // references because it lives in the suspended coroutine's frame.
        static_cast<void>(platform::startTask(
            [inputs, presenter, style, acceptance, resume] { return present(inputs, presenter, style, acceptance, resume); }));
    };
    co_await platform::withCheckedContinuation<void>(body);
}

// The two recordings run one after the other: the privacy one is not started until the terms one
// has finished.
platform::Task<void> sendBoth(Recording updateTermsOfService, Recording updatePrivacyNotice) {
    auto terms = updateTermsOfService();
    co_await terms;
    auto privacy = updatePrivacyNotice();
    co_await privacy;
}

}  // namespace

std::optional<Kind> acceptanceKind(const ZNTLegal::State& state) {
    const auto& terms = state.termsOfService;
    const auto& privacy = state.privacyNotice;
    // One missing version is enough for a first acceptance: a user who accepted the terms but
    // never acknowledged the privacy notice gets this kind, not an update. The test also
    // guarantees that both optionals dereferenced below hold a value.
    if (!privacy.lastAcknowledgedVersion || !terms.lastAcceptedVersion) {
        return Kind::firstAcceptance(terms.version, privacy.version);
    }
    // The double update is tested before the single ones; otherwise a user with two new versions
    // would be asked about the privacy notice alone.
    if (privacy.shouldAcknowledgeNewVersion && terms.shouldAcceptNewVersion) {
        return Kind::privacyPolicyAndTermsOfServicesUpdate(*privacy.lastAcknowledgedVersion, privacy.version,
                                                           *terms.lastAcceptedVersion, terms.version);
    }
    if (privacy.shouldAcknowledgeNewVersion) return Kind::privacyPolicyUpdate(*privacy.lastAcknowledgedVersion, privacy.version);
    if (terms.shouldAcceptNewVersion) return Kind::termsOfServiceUpdate(*terms.lastAcceptedVersion, terms.version);
    return std::nullopt;
}

std::optional<Metadata> makeMetadata(const LegalStateReader& legalState) {
    // This is a second read of the state, separate from the one `runFlow` used to choose the kind.
    const auto state = legalState();
    if (!state) return std::nullopt;
    return Metadata{state->privacyNotice.url, state->privacyNotice.lastAcknowledgedVersion,
                    state->termsOfService.url, state->termsOfService.effectiveDate,
                    state->termsOfService.updateMessage()};
}

SendLegalAcceptance makeSend(Recording firstLegalAcceptance, Recording updateTermsOfService,
                             Recording updatePrivacyNotice) {
    // A plain lambda that returns a task, not a coroutine, so the returned task does not depend on
    // this closure's captures; `sendBoth` receives its own copies.
    return [=](Kind kind) -> platform::Task<void> {
        if (std::holds_alternative<Kind::FirstAcceptance>(kind.value)) return firstLegalAcceptance();
        if (std::holds_alternative<Kind::TermsOfServiceUpdate>(kind.value)) return updateTermsOfService();
        if (std::holds_alternative<Kind::PrivacyPolicyUpdate>(kind.value)) return updatePrivacyNotice();
        // Reached by the combined update, and by any kind added later without a test of its own
        // above.
        return sendBoth(updateTermsOfService, updatePrivacyNotice);
    };
}

Flow computeShowLegalFlowIfNeeded(LegalStateReader legalState, Recording firstLegalAcceptance,
                                  Skip skipTermsOfServiceUpdate, Recording updateTermsOfService,
                                  Recording updatePrivacyNotice, std::shared_ptr<nimbl::NimblManager> nimbl,
                                  tinglet::Tinglet tinglet) {
    auto inputs = std::make_shared<const FlowInputs>(FlowInputs{
        std::move(legalState), std::move(skipTermsOfServiceUpdate),
        makeSend(std::move(firstLegalAcceptance), std::move(updateTermsOfService), std::move(updatePrivacyNotice)),
        std::move(nimbl), std::move(tinglet)});
    // Building the flow reads nothing. Each call looks at the legal state afresh, so the same flow
    // can be run again after the state has changed.
    return [inputs](ZNTLegal::PresentingController presenter, LegalAcceptanceStyle style) {
        return runFlow(inputs, std::move(presenter), std::move(style));
    };
}

}  // namespace zntlegal::LegalAcceptanceClient
