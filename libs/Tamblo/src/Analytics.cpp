/*
 * Builds the analytics facade from closures: a wrapper that forwards to the analytics manager,
 * utilities that send fixed milestones, and a bundle of both with the monitoring client. A live
 * wrapper call copies its arguments into a new task and returns; the manager is called from that
 * task. The utilities go through the wrapper, and for app start and login initiation they also
 * call the monitoring client directly on the calling thread. The noop variants have the same shape
 * with empty bodies, so callers can use either without a check.
 */
#include "Tamblo/Analytics.hpp"

#include "Brasko/DictionaryHelpers.hpp"
#include "Tamblo/TingletEvents.hpp"
#include "platform/concurrency/Task.hpp"

namespace tamblo {
namespace {

/// Runs `work` in a new task on the shared pool; the caller does not wait.
template <class F>
void handOff(F work) {
    // The task owns the moved callable, so whatever it captured lives until the work has run. With
    // the handle dropped, completion cannot be awaited, and nothing here orders two hand-offs
    // relative to each other.
    static_cast<void>(platform::startTask([work = std::move(work)]() mutable { work(); }));
}

}  // namespace

NimblWrapper NimblWrapper::live(std::shared_ptr<nimbl::NimblManager> nimbl) {
    return NimblWrapper{
        [nimbl](const std::string& name, const TrackingParameters& parameters) {
            // Captured by value, since the caller's references may be gone when the task runs; the
            // shared pointer keeps the manager alive until then. The conversion of the parameters
            // is also left to the task.
            handOff([nimbl, name, parameters] { nimbl->trackUserAction(name, nimblValues(parameters)); });
        },
        [nimbl](const std::map<std::string, std::int64_t>& segments) {
            handOff([nimbl, segments] { nimbl->trackExperimentSegmentsReceived(segments); });
        },
        [nimbl](const std::string& name, const TrackingParameters& parameters) {
            handOff([nimbl, name, parameters] { nimbl->trackCustomEvent(name, nimblValues(parameters)); });
        },
        [nimbl](const TrackingParameters& properties) {
            handOff([nimbl, properties] { nimbl->updateUserInfo(nimblValues(properties)); });
        },
    };
}

NimblWrapper NimblWrapper::noop() {
    return NimblWrapper{
        [](const std::string&, const TrackingParameters&) {},
        [](const std::map<std::string, std::int64_t>&) {},
        [](const std::string&, const TrackingParameters&) {},
        [](const TrackingParameters&) {},
    };
}

Utilities Utilities::live(NimblWrapper nimblWrapper, tinglet::Tinglet tinglet) {
    return Utilities{
        [nimblWrapper, tinglet](const TrackingParameters& parameters) {
            nimblWrapper.trackUserAction("app_started", parameters);
            tinglet.track(tinglet::DebugEvent(tinglet::DebugEvent::Severity::info,
                                              TingletEvents::categories(TingletEvents::AppSetup::appStarted),
                                              std::nullopt, std::nullopt, jsonValues(parameters)),
                          tinglet::CallSite::current());
        },
        [nimblWrapper, tinglet](const TrackingParameters& parameters) {
            nimblWrapper.trackUserAction("login_initiated", parameters);
            tinglet.track(tinglet::DebugEvent(tinglet::DebugEvent::Severity::info,
                                              {platform::rawValue(TingletEvents::Login::loginInitiated)},
                                              std::nullopt, std::nullopt, jsonValues(parameters)),
                          tinglet::CallSite::current());
        },
        [nimblWrapper](bool isLoggedIn, const TrackingParameters& parameters) {
            const TrackingParameters computed{{"is_logged_in", TrackingValue(isLoggedIn)}};
            // The caller's entry wins on a shared key: with isLoggedIn true and parameters holding
            // is_logged_in = "yes", the event carries the one entry "yes".
            nimblWrapper.trackUserAction("login_status_available", brasko::merged(computed, parameters));
        },
    };
}

Utilities Utilities::noop() {
    return Utilities{
        [](const TrackingParameters&) {},
        [](const TrackingParameters&) {},
        [](bool, const TrackingParameters&) {},
    };
}

Analytics Analytics::live(NimblWrapper nimblWrapper, tinglet::Tinglet tinglet) {
    // Must come before the return statement, which moves both arguments away; here they are still
    // copied.
    auto utilities = Utilities::live(nimblWrapper, tinglet);
    return Analytics{std::move(nimblWrapper), std::move(tinglet), std::move(utilities)};
}

Analytics Analytics::noop() { return Analytics{NimblWrapper::noop(), tinglet::Tinglet::noop(), Utilities::noop()}; }

}  // namespace tamblo
