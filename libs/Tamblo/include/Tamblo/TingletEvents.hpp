#pragma once
// The setup library's vocabulary of monitoring events: one group per area,
// each case a raw text, and the category path of every case. The paths are
// matched character for character by the monitoring service's sampling
// rules.
//
//   tinglet::DebugEvent event(tinglet::DebugEvent::Severity::info,
//                             TingletEvents::categories(TingletEvents::TambloStart::vantorGenericError));
//   // {"tamblo", "start", "vantor_generic_error"}
//
// `Login` and `DependenciesContainerFailures` have no path: the login event's
// only category is its raw value, and the container's case is the message of
// an assertion failure.
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Tinglet/DebugEvent.hpp"
#include "platform/foundation/RawRepresentable.hpp"

namespace tamblo::TingletEvents {

enum class AppSetup { appStarted };
enum class TambloStart {
    tambloSetup,
    vantorTimeoutExpired,
    vantorGenericError,
    vantorRequestFailedFallbackOnCachedResponse,
};
namespace StateManager {
enum class Persistence { readingStateFailed, writingStateFailed };
}  // namespace StateManager
enum class DependenciesContainerFailures { secretMenuInvokedBeforeStart };
enum class Login { loginInitiated };

/// "tamblo", "app_setup", then the raw value.
std::vector<std::string> categories(AppSetup event);
/// "tamblo", "start", then the raw value.
std::vector<std::string> categories(TambloStart event);
/// "tamblo", "state_manager", "persistence", then the raw value.
std::vector<std::string> categories(StateManager::Persistence event);

}  // namespace tamblo::TingletEvents

namespace tamblo {

/// Ready-made events for the host application (built once, shared): error
/// events under "app_setup" for a coordinator whose completion ran twice.
const tinglet::DebugEvent& tambloStartCompletedInvokedMultipleTimesInCoordinator();
const tinglet::DebugEvent& settingsFetchCompletedInvokedMultipleTimesInCoordinator();

/// The persistence failure event of the state manager: severity error, the
/// case's path, `description`, the error's numeric code in decimal digits as
/// error code, and "error": the error's text.
tinglet::DebugEvent persistenceFailureEvent(TingletEvents::StateManager::Persistence kind,
                                            const std::exception_ptr& error, std::string description);

}  // namespace tamblo

template <>
struct platform::RawRepresentable<tamblo::TingletEvents::AppSetup> {
    static constexpr std::array<std::pair<tamblo::TingletEvents::AppSetup, std::string_view>, 1> cases{
        {{tamblo::TingletEvents::AppSetup::appStarted, "app_started"}}};
};

template <>
struct platform::RawRepresentable<tamblo::TingletEvents::TambloStart> {
    using E = tamblo::TingletEvents::TambloStart;
    static constexpr std::array<std::pair<E, std::string_view>, 4> cases{{
        {E::tambloSetup, "tamblo_setup"},
        {E::vantorTimeoutExpired, "vantor_timeout_expired"},
        {E::vantorGenericError, "vantor_generic_error"},
        {E::vantorRequestFailedFallbackOnCachedResponse, "vantor_request_failed_fallback_on_cached_response"},
    }};
};

template <>
struct platform::RawRepresentable<tamblo::TingletEvents::StateManager::Persistence> {
    using E = tamblo::TingletEvents::StateManager::Persistence;
    static constexpr std::array<std::pair<E, std::string_view>, 2> cases{{
        {E::readingStateFailed, "reading_state_failed"},
        {E::writingStateFailed, "writing_state_failed"},
    }};
};

template <>
struct platform::RawRepresentable<tamblo::TingletEvents::DependenciesContainerFailures> {
    static constexpr std::array<std::pair<tamblo::TingletEvents::DependenciesContainerFailures, std::string_view>, 1>
        cases{{{tamblo::TingletEvents::DependenciesContainerFailures::secretMenuInvokedBeforeStart,
                "secret_menu_invoked_before_start"}}};
};

template <>
struct platform::RawRepresentable<tamblo::TingletEvents::Login> {
    static constexpr std::array<std::pair<tamblo::TingletEvents::Login, std::string_view>, 1> cases{
        {{tamblo::TingletEvents::Login::loginInitiated, "login_initiated"}}};
};
