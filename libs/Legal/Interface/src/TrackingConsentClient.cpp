/*
 * Provides two ready-made TrackingConsentClient values, one that stays quiet and one that reports
 * each call as unimplemented, along with lookups for strategy names and for the parts of a
 * UIBuilder. Both clients are built on first use and then shared by reference. Their streams end
 * at once and their cached state is empty, so a consumer of either is not left waiting.
 */
#include "ZNTLegal/TrackingConsentClient.hpp"

#include "RawCases.hpp"
#include "Tinglet/FailableOperations.hpp"
#include "platform/core/Fatal.hpp"

namespace zntlegal {
namespace {

platform::AsyncStream<TrackingConsentState> finishedStream() {
    auto [stream, continuation] = platform::AsyncStream<TrackingConsentState>::makeStream();
    // Finished before it is handed out, so the first next() gives no value instead of suspending.
    continuation.finish();
    return std::move(stream);
}

platform::Task<std::optional<TrackingConsentState>> noState() { co_return std::nullopt; }

}  // namespace

std::string_view rawValue(StrategyWhenAddingNewTrackers strategy) noexcept { return detail::caseName(strategy); }

std::optional<StrategyWhenAddingNewTrackers> strategyWhenAddingNewTrackers(std::string_view raw) noexcept {
    return detail::caseNamed<StrategyWhenAddingNewTrackers>(raw);
}

const TrackingConsentStyle& UIBuilder::style() const {
    // The spelled-out return type keeps this a reference; a deduced one would copy the style and
    // return a dangling reference to it.
    return std::visit([](const auto& builder) -> const TrackingConsentStyle& { return builder.style; }, value);
}

const BannerViewType* UIBuilder::customBanner() const {
    // Null for any alternative but Custom. The pointer reaches into this builder and must not
    // outlive it.
    const auto* custom = std::get_if<Custom>(&value);
    return custom ? &custom->banner : nullptr;
}

const TrackingConsentClient& TrackingConsentClient::noop() {
    static const TrackingConsentClient value{
        [](std::vector<TrackerToRegister>, StrategyWhenAddingNewTrackers, UIBuilder) {},
        [] { return finishedStream(); },
        [](DismissCallback) -> std::shared_ptr<platform::ui::ViewController> {
            platform::fatalError(noopSettingsUIMessage);
        },
        [] { return noState(); }};
    return value;
}

const TrackingConsentClient& TrackingConsentClient::unimplemented() {
    static const TrackingConsentClient value{
        [](std::vector<TrackerToRegister>, StrategyWhenAddingNewTrackers, UIBuilder) {
            tinglet::reportUnimplemented("TrackingConsentClient.start");
        },
        [] {
            tinglet::reportUnimplemented("TrackingConsentClient.state");
            return finishedStream();
        },
        [](DismissCallback) -> std::shared_ptr<platform::ui::ViewController> {
            tinglet::reportUnimplemented("TrackingConsentClient.showSettingsUI");
            // Null instead of a fatal stop, so a test can go on and collect further reports.
            return nullptr;
        },
        [] {
            tinglet::reportUnimplemented("TrackingConsentClient.cachedState");
            return noState();
        }};
    return value;
}

}  // namespace zntlegal
