#pragma once
// The logic of the privacy-settings screen: its state (a working copy of the
// trackers, the expansion flags, whether the user left through a button, the
// screen's controller), its actions, and the reducer that changes the state
// synchronously and starts the saves, analytics events and dismissals as
// effects that send nothing back. Only a save reaches the consent engine: a
// screen swiped away or cancelled leaves the consents as they were.
#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include "FrittelSCA/Store.hpp"
#include "Nimbl/NimblManager.hpp"
#include "ZNTLegal/TrackingConsentStyle.hpp"
#include "ZNTLegal/Trackers.hpp"
#include "ZNTLegalImplementation/TrackingConsentClientLive.hpp"
#include "ZNTLegalImplementation/TrackingConsentState.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/uikit/ViewController.hpp"

namespace zntlegal {

struct SettingsState {
    TrackerList trackers;
    std::optional<platform::URL> privacyPolicyURL;
    TrackingConsentStyle style;
    bool isAnalyticsExpanded = false;
    bool isProfilingExpanded = false;
    bool isDismissingExplicitly = false;
    /// The screen's controller once its view has loaded; held weakly (the
    /// controller owns the store that owns this state).
    std::weak_ptr<platform::ui::ViewController> viewController;
};

struct SettingsViewAction {
    struct OnLoadView {
        std::shared_ptr<platform::ui::ViewController> selfVC;
        friend bool operator==(const OnLoadView&, const OnLoadView&) = default;
    };
    struct DidToggleCategory {
        TrackerCategory category;
        bool enabled;
        friend bool operator==(const DidToggleCategory&, const DidToggleCategory&) = default;
    };
    struct DidTapExpandCategory {
        TrackerCategory category;
        friend bool operator==(const DidTapExpandCategory&, const DidTapExpandCategory&) = default;
    };
    struct DidToggleTracker {
        TrackerInfo trackerInfo;
        bool enabled;
        friend bool operator==(const DidToggleTracker&, const DidToggleTracker&) = default;
    };
    struct DidTapTrackerInfoButton {
        TrackerInfo trackerInfo;
        friend bool operator==(const DidTapTrackerInfoButton&, const DidTapTrackerInfoButton&) = default;
    };
    struct OnViewDidDisappear {
        friend bool operator==(const OnViewDidDisappear&, const OnViewDidDisappear&) = default;
    };
    struct DidTapCancel {
        friend bool operator==(const DidTapCancel&, const DidTapCancel&) = default;
    };
    struct DidTapConfirm {
        friend bool operator==(const DidTapConfirm&, const DidTapConfirm&) = default;
    };
    struct DidTapAcceptAll {
        friend bool operator==(const DidTapAcceptAll&, const DidTapAcceptAll&) = default;
    };
    struct DidTapDenyNonEssential {
        friend bool operator==(const DidTapDenyNonEssential&, const DidTapDenyNonEssential&) = default;
    };
    std::variant<OnLoadView, DidToggleCategory, DidTapExpandCategory, DidToggleTracker, DidTapTrackerInfoButton,
                 OnViewDidDisappear, DidTapCancel, DidTapConfirm, DidTapAcceptAll, DidTapDenyNonEssential>
        value;
    friend bool operator==(const SettingsViewAction&, const SettingsViewAction&) = default;
};

struct SettingsViewEnvironment {
    using DidTapDismiss = std::function<void(std::shared_ptr<platform::ui::ViewController>)>;
    SaveTrackingPreferences saveTrackingPreferences;
    /// Called on the main thread with the screen's controller when the
    /// screen wants to be closed.
    DidTapDismiss didTapDismiss;
    std::shared_ptr<nimbl::NimblManager> nimbl;
};

struct SettingsViewReducer {
    SettingsViewEnvironment environment;

    frittel::Effect<SettingsViewAction> reduce(SettingsState& state, const SettingsViewAction& action) const;
    /// As the store takes it.
    frittel::ReducerStore<SettingsState, SettingsViewAction>::Reducer asReducer() const;
};

}  // namespace zntlegal
