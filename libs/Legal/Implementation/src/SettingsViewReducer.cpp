/*
 * Decides what an action on the settings screen does: it edits the state in place and returns an
 * effect for work to be done outside it. Toggles change only the consents held in the state; they
 * reach the save callback when the user confirms. The controller stored on load is needed by the
 * info, cancel and answer buttons, which do nothing once it is gone. A flag set by the closing
 * buttons lets the later disappearance action tell them from a swipe.
 */
#include "ZNTLegalImplementation/SettingsViewReducer.hpp"

#include "ZNTLegal/Localizable.hpp"
#include "ZNTLegalImplementation/PrivacyAnalytics.hpp"
#include "platform/concurrency/MainActor.hpp"
#include "platform/concurrency/Task.hpp"
#include "platform/uikit/AlertAction.hpp"
#include "platform/uikit/AlertController.hpp"

namespace zntlegal {

namespace {

using Effect = frittel::Effect<SettingsViewAction>;
using Operation = std::function<platform::Task<void>()>;
using ControllerPtr = std::shared_ptr<platform::ui::ViewController>;

// An effect that starts `operation` in a task of its own and sends nothing.
Effect run(Operation operation) {
    return Effect::run(platform::rx::Observable<SettingsViewAction>::create(
        [operation = std::move(operation)](const platform::rx::Observer<SettingsViewAction>& observer) {
            // The task is not awaited: the observable completes as soon as the operation has been
            // started, so completion says nothing about its outcome.
            static_cast<void>(platform::startTask(operation));
            observer.onCompleted();
            return platform::rx::Disposable();
        }));
}

// Wraps a plain tracking call as a coroutine so that it can be passed to run. The manager is taken
// by value so that the coroutine's frame keeps it alive.
platform::Task<void> sendEvent(std::shared_ptr<nimbl::NimblManager> nimbl, void (*event)(nimbl::NimblManager&)) {
    event(*nimbl);
    co_return;
}

platform::Task<void> callDismiss(SettingsViewEnvironment::DidTapDismiss dismiss, ControllerPtr controller) {
    // run starts its operation in an ordinary task, so the callback needs this hop to be called on
    // the main actor.
    co_await platform::MainActor::hop();
    dismiss(controller);
}

// The screen is closed once the save has returned, however it went: a
// failed save must not leave the user on a screen whose buttons did nothing.
platform::Task<void> saveThenDismiss(SaveTrackingPreferences save, TrackingPreferences preferences,
                                     SettingsViewEnvironment::DidTapDismiss dismiss, ControllerPtr controller) {
    try {
        // Both the call and the await are inside the try, so a throw from either still leads to
        // the dismissal below.
        auto saving = save(std::move(preferences));
        co_await saving;
    } catch (...) {
        // A failed save leaves the consents as they were; the screen closes all the same.
    }
    // Started on the main actor because this coroutine makes no hop of its own.
    static_cast<void>(platform::MainActor::startTask([dismiss, controller] { dismiss(controller); }));
}

void showTrackerInformation(const ControllerPtr& controller, const TrackerInfo& info) {
    auto alert = platform::ui::AlertController::make(info.title, info.fullDescription(),
                                                     platform::ui::AlertControllerStyle::alert);
    alert->addAction(platform::ui::AlertAction::make(Localizable::PrivacySettings::close(),
                                                     platform::ui::AlertActionStyle::defaultStyle));
    controller->present(alert, true);
}

}  // namespace

// The last branch of the visit handles confirm, accept all and deny together. An action added
// without a branch of its own would land there and be saved as a denial of all trackers.
Effect SettingsViewReducer::reduce(SettingsState& state, const SettingsViewAction& action) const {
    using A = SettingsViewAction;
    const auto& env = environment;
    return std::visit(
        [&](const auto& a) -> Effect {
            using T = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<T, A::OnLoadView>) {
                state.viewController = a.selfVC;
                return run([nimbl = env.nimbl] { return sendEvent(nimbl, trackPrivacySettingsDisplayed); });
            } else if constexpr (std::is_same_v<T, A::DidToggleCategory>) {
                state.trackers = settingConsent(a.category, a.enabled, state.trackers);
                return Effect::none();
            } else if constexpr (std::is_same_v<T, A::DidTapExpandCategory>) {
                if (a.category == TrackerCategory::analytics) {
                    state.isAnalyticsExpanded = !state.isAnalyticsExpanded;
                } else {
                    state.isProfilingExpanded = !state.isProfilingExpanded;
                }
                return Effect::none();
            } else if constexpr (std::is_same_v<T, A::DidToggleTracker>) {
                state.trackers = settingConsentOfTracker(a.trackerInfo.id, a.enabled, state.trackers);
                return Effect::none();
            } else if constexpr (std::is_same_v<T, A::DidTapTrackerInfoButton>) {
                if (auto controller = state.viewController.lock()) {
                    // The task captures the locked pointer, which keeps the controller alive until
                    // the alert has been presented.
                    static_cast<void>(platform::MainActor::startTask(
                        [controller, info = a.trackerInfo] { showTrackerInformation(controller, info); }));
                }
                return Effect::none();
            } else if constexpr (std::is_same_v<T, A::OnViewDidDisappear>) {
                // Cancel, confirm, accept all and deny set this flag and track their own event, so
                // a disappearance without it is counted as a swipe down.
                if (state.isDismissingExplicitly) return Effect::none();
                return run([nimbl = env.nimbl] { return sendEvent(nimbl, trackPrivacySettingsDismissedSwipingDown); });
            } else if constexpr (std::is_same_v<T, A::DidTapCancel>) {
                auto controller = state.viewController.lock();
                if (!controller) return Effect::none();
                // Set before the dismissal is started, so that the disappearance it causes finds
                // the flag in place.
                state.isDismissingExplicitly = true;
                trackPrivacySettingsCancel(*env.nimbl);
                static_cast<void>(platform::MainActor::startTask([controller] { controller->dismiss(true); }));
                // Nothing is saved on this path, so toggles made on the screen are dropped. The
                // controller is dismissed by the task above, and the callback is told separately,
                // with no order fixed between the two.
                return run([dismiss = env.didTapDismiss, controller] { return callDismiss(dismiss, controller); });
            } else {
                auto controller = state.viewController.lock();
                if (!controller) return Effect::none();
                state.isDismissingExplicitly = true;
                // Deny keeps this starting value; confirm and accept all replace it below.
                TrackingPreferences answer = TrackingPreferences::denyAll();
                if constexpr (std::is_same_v<T, A::DidTapConfirm>) {
                    trackPrivacySettingsDone(*env.nimbl);
                    answer = TrackingPreferences::custom(consentsByID(state.trackers));
                } else if constexpr (std::is_same_v<T, A::DidTapAcceptAll>) {
                    trackPrivacySettingsAcceptAll(*env.nimbl);
                    answer = TrackingPreferences::acceptAll();
                } else {
                    trackPrivacySettingsDeny(*env.nimbl);
                }
                // The effect runs after reduce has returned, so it captures copies and the locked
                // controller instead of references to the state.
                return run([save = env.saveTrackingPreferences, answer, dismiss = env.didTapDismiss, controller] {
                    return saveThenDismiss(save, answer, dismiss, controller);
                });
            }
        },
        action.value);
}

frittel::ReducerStore<SettingsState, SettingsViewAction>::Reducer SettingsViewReducer::asReducer() const {
    // Captures a copy of the reducer, since makeSettingsViewController calls this on a temporary
    // that is gone by the time the store reduces its first action.
    return [reducer = *this](SettingsState& state, const SettingsViewAction& action) {
        return reducer.reduce(state, action);
    };
}

}  // namespace zntlegal
