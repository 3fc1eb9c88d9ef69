#include "Vantor/StateManager.hpp"

#include "Vantor/ErrorText.hpp"
#include "platform/foundation/Error.hpp"

namespace vantor::VantorImplementation::detail {

namespace {
/// The code an error has as a platform error object: its own for a platform
/// error, 1 for anything else.
long platformErrorCode(const std::exception_ptr& error) {
    if (const auto* platformError = errorAs<platform::Error>(error)) return platformError->code();
    return 1;
}
}  // namespace

tinglet::DebugEvent persistedStateReadFailed(const std::exception_ptr& error) {
    tinglet::DebugEvent event;
    event.severity = tinglet::DebugEvent::Severity::error;
    event.categories = {"persistence", "read_state"};
    event.description = "Failed to read the persisted state";
    event.errorCode = std::to_string(platformErrorCode(error));
    event.info.emplace("error", errorDescription(error));
    return event;
}

std::string readFailedMessage(const std::exception_ptr& error) {
    return "Failed to read the persisted state: " + errorDescription(error);
}

std::string persistFailedMessage(const std::exception_ptr& error) {
    return "Failed to persist the state: " + errorDescription(error);
}

}  // namespace vantor::VantorImplementation::detail
