/*
 * Builds the monitoring events of the setup library. An event's category path is a fixed prefix
 * for its group followed by the raw value of its enumerator. The constant events are created once
 * and returned by reference, while a failure event is built anew from the error at hand.
 */
#include "Tamblo/TingletEvents.hpp"

#include "Tinglet/ErrorInfo.hpp"

namespace tamblo::TingletEvents {
namespace {

// `prefix` is taken by value and extended in place: {"tamblo", "start"} with tambloSetup gives
// {"tamblo", "start", "tamblo_setup"}.
template <class E>
std::vector<std::string> path(std::vector<std::string> prefix, E event) {
    prefix.push_back(platform::rawValue(event));
    return prefix;
}

}  // namespace

std::vector<std::string> categories(AppSetup event) { return path({"tamblo", "app_setup"}, event); }
std::vector<std::string> categories(TambloStart event) { return path({"tamblo", "start"}, event); }
std::vector<std::string> categories(StateManager::Persistence event) {
    return path({"tamblo", "state_manager", "persistence"}, event);
}

}  // namespace tamblo::TingletEvents

namespace tamblo {

const tinglet::DebugEvent& tambloStartCompletedInvokedMultipleTimesInCoordinator() {
    static const tinglet::DebugEvent event(tinglet::DebugEvent::Severity::error,
                                           {"app_setup", "tamblo_start_completed_invoked_multiple_times_in_coordinator"});
    return event;
}

const tinglet::DebugEvent& settingsFetchCompletedInvokedMultipleTimesInCoordinator() {
    static const tinglet::DebugEvent event(
        tinglet::DebugEvent::Severity::error,
        {"app_setup", "settings_fetch_completed_invoked_multiple_times_in_coordinator"});
    return event;
}

// The numeric code travels as text, so 260 becomes "260"; the error's own text goes into the info
// under "error", apart from `description`.
tinglet::DebugEvent persistenceFailureEvent(TingletEvents::StateManager::Persistence kind,
                                            const std::exception_ptr& error, std::string description) {
    return tinglet::DebugEvent(tinglet::DebugEvent::Severity::error, TingletEvents::categories(kind),
                               std::move(description), std::to_string(tinglet::errorCode(error)),
                               {{"error", brasko::JSONValue(tinglet::errorDescription(error))}});
}

}  // namespace tamblo
