#pragma once
// The tracking-consent client: the host hands it the trackers it embeds
// (`start`, on the main thread, once), reads the resulting consent state
// (`state` streams, `cachedState`) and opens the privacy settings
// (`showSettingsUI`, on the main thread, after `start`). No operation
// reports an error. The live value belongs to the tracking-consent library;
// `noop` has no trackers, no states and no settings screen.
#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "ZNTLegal/TrackingConsentStyle.hpp"
#include "ZNTLegal/Trackers.hpp"
#include "platform/concurrency/AsyncStream.hpp"
#include "platform/concurrency/Task.hpp"
#include "platform/foundation/URL.hpp"

namespace platform::ui {
class View;
class ViewController;
}  // namespace platform::ui

namespace zntlegal {

/// One tracker handed to `start`; `behaviour` is told true (may run) or
/// false (must not), on any thread, whenever its consent is decided or
/// changes.
struct TrackerToRegister {
    TrackerInfo info;
    std::function<void(bool)> behaviour;
};

/// What happens to a tracker without a stored answer while other trackers
/// have one: accepted when a tracker of its category is accepted; otherwise
/// denied (`neverAskAndFallbackToDeny`) or left for the banner to ask
/// (`askInsteadOfFallbackingToDeny`).
enum class StrategyWhenAddingNewTrackers { neverAskAndFallbackToDeny, askInsteadOfFallbackingToDeny };

/// The case's name, which is its raw value.
std::string_view rawValue(StrategyWhenAddingNewTrackers strategy) noexcept;
/// Exactly a case name (letter case counts); nothing otherwise.
std::optional<StrategyWhenAddingNewTrackers> strategyWhenAddingNewTrackers(std::string_view raw) noexcept;

/// A banner view type of the host's: a view made with the accept-all,
/// customize and close callbacks and the privacy-policy address, in that
/// order, that keeps the callbacks and calls them from its controls.
template <class V>
concept BannerUIViewProtocol =
    std::derived_from<V, platform::ui::View> &&
    std::constructible_from<V, std::function<void()>, std::function<void()>, std::function<void()>,
                            std::optional<platform::URL>>;

/// A banner view type (the type, not an instance): makes new instances.
class BannerViewType {
public:
    using Callback = std::function<void()>;

    template <BannerUIViewProtocol V>
    static BannerViewType of() {
        return BannerViewType([](Callback acceptAll, Callback customize, Callback close,
                                 std::optional<platform::URL> privacyPolicyURL) -> std::shared_ptr<platform::ui::View> {
            return std::make_shared<V>(std::move(acceptAll), std::move(customize), std::move(close),
                                       std::move(privacyPolicyURL));
        });
    }

    std::shared_ptr<platform::ui::View> make(Callback handleAcceptAllTap, Callback handleCustomizeTap,
                                             Callback handleCloseTap,
                                             std::optional<platform::URL> privacyPolicyURL) const {
        return make_(std::move(handleAcceptAllTap), std::move(handleCustomizeTap), std::move(handleCloseTap),
                     std::move(privacyPolicyURL));
    }

private:
    using Factory = std::function<std::shared_ptr<platform::ui::View>(Callback, Callback, Callback,
                                                                      std::optional<platform::URL>)>;
    explicit BannerViewType(Factory make) : make_(std::move(make)) {}
    Factory make_;
};

/// How the consent UI is built: the library's own banner, or the host's
/// banner type; the privacy-settings screen is styled with `style` either way.
struct UIBuilder {
    struct Standard {
        TrackingConsentStyle style;
    };
    struct Custom {
        BannerViewType banner;
        TrackingConsentStyle style;
    };
    std::variant<Standard, Custom> value;

    static UIBuilder standard(TrackingConsentStyle style) { return {Standard{std::move(style)}}; }
    static UIBuilder custom(BannerViewType banner, TrackingConsentStyle style) {
        return {Custom{std::move(banner), std::move(style)}};
    }
    const TrackingConsentStyle& style() const;
    /// The host's banner type of a `custom` builder.
    const BannerViewType* customBanner() const;
};

struct TrackingConsentClient {
    using DismissCallback = std::function<void(std::shared_ptr<platform::ui::ViewController>)>;

    std::function<void(std::vector<TrackerToRegister>, StrategyWhenAddingNewTrackers, UIBuilder)> _start;
    std::function<platform::AsyncStream<TrackingConsentState>()> _state;
    std::function<std::shared_ptr<platform::ui::ViewController>(DismissCallback)> _showSettingsUI;
    std::function<platform::Task<std::optional<TrackingConsentState>>()> _cachedState;

    void start(std::vector<TrackerToRegister> trackers, StrategyWhenAddingNewTrackers strategy,
               UIBuilder builder) const {
        _start(std::move(trackers), strategy, std::move(builder));
    }
    /// A stream of its own that delivers the states published from now on.
    platform::AsyncStream<TrackingConsentState> state() const { return _state(); }
    /// The privacy-settings screen; it calls `dismiss` with itself when it
    /// asks to be closed.
    std::shared_ptr<platform::ui::ViewController> showSettingsUI(DismissCallback dismiss) const {
        return _showSettingsUI(std::move(dismiss));
    }
    /// The last published state; none before the first.
    platform::Task<std::optional<TrackingConsentState>> cachedState() const { return _cachedState(); }

    /// `start` does nothing, `state` ends at once, `cachedState` gives none;
    /// `showSettingsUI` has no screen to give and stops the process.
    static const TrackingConsentClient& noop();
    /// Every operation reports "TrackingConsentClient.<operation>" as
    /// unimplemented; then `state` ends at once, `cachedState` gives none and
    /// `showSettingsUI` gives no screen.
    static const TrackingConsentClient& unimplemented();
};

inline constexpr std::string_view noopSettingsUIMessage =
    "TrackingConsentClient.noop has no privacy-settings screen to show";

}  // namespace zntlegal

template <>
struct platform::RawRepresentable<zntlegal::StrategyWhenAddingNewTrackers> {
    static constexpr std::array<std::pair<zntlegal::StrategyWhenAddingNewTrackers, std::string_view>, 2> cases{
        {{zntlegal::StrategyWhenAddingNewTrackers::neverAskAndFallbackToDeny, "neverAskAndFallbackToDeny"},
         {zntlegal::StrategyWhenAddingNewTrackers::askInsteadOfFallbackingToDeny, "askInsteadOfFallbackingToDeny"}}};
};
