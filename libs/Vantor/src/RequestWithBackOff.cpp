/*
 * Builds the debug event that describes an API request and reports the start and the failure of a
 * call to Tinglet's failable operations. Starting a call yields an operation ID, which the caller
 * must keep and hand back if the call fails, so that both records belong to one operation. Both
 * reports build their event in the same function, so their descriptions and categories agree.
 */
#include "Vantor/RequestWithBackOff.hpp"

#include <fmt/format.h>

#include "Vantor/ErrorDetails.hpp"
#include "Vantor/VantorLogger.hpp"
#include "platform/foundation/RawRepresentable.hpp"
#include "platform/foundation/UUID.hpp"

namespace vantor::VantorImplementation::detail {

std::string_view setupResponseChangeText(SetupResponseChange change) {
    switch (change) {
        case SetupResponseChange::changed:
            return "changed";
        case SetupResponseChange::same:
            return "same";
        case SetupResponseChange::notPresent:
            break;
    }
    // Reached for notPresent and for a value outside the enum, so the text is defined in each
    // case.
    return "not_present";
}

// The change is written as text even when it is notPresent, while the extraction type and the
// error details are left out when absent.
tinglet::DebugEvent apiRequestEvent(const std::string& path, bool setupResponseIsCached, SetupResponseChange change,
                           std::optional<AppSettingsExtractionType> extractionType, const std::exception_ptr& error) {
    tinglet::DebugEvent event;
    event.severity = tinglet::DebugEvent::Severity::info;
    event.categories = {"networking", "api"};
    event.description = "API request";
    event.info.emplace("path", path);
    event.info.emplace("setup_response_is_cached", setupResponseIsCached);
    event.info.emplace("setup_response_change", std::string(setupResponseChangeText(change)));
    if (extractionType) {
        event.info.emplace("app_settings_extraction_type", std::string(platform::rawValue(*extractionType)));
    }
    if (error) event.info.merge(errorDetails(error, true));
    return event;
}

std::string reportStartedCall(const tinglet::Tinglet& tinglet, const std::string& path, bool setupResponseIsCached,
                              const tinglet::CallSite& site) {
    std::string operationID = platform::UUID().uuidString();
    tinglet.failableOperations.trackStarted(
        apiRequestEvent(path, setupResponseIsCached, SetupResponseChange::notPresent, std::nullopt, nullptr),
        operationID, site);
    return operationID;
}

// The error must not be null, since rethrowing an empty exception_ptr is undefined. A thrown
// object not derived from std::exception keeps the text "unknown error".
void reportFailedCall(const tinglet::Tinglet& tinglet, const std::string& operationID, const std::string& path,
                      bool setupResponseIsCached, const std::exception_ptr& error, const tinglet::CallSite& site) {
    std::string text = "unknown error";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        text = failure.what();
    } catch (...) {
    }
    vantorLogger().error(fmt::format("{} API call failed: {}", path, text));
    tinglet.failableOperations.trackFailed(
        apiRequestEvent(path, setupResponseIsCached, SetupResponseChange::notPresent, std::nullopt, error),
        operationID, error, site);
}

}  // namespace vantor::VantorImplementation::detail
