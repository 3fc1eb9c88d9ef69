/*
 * Turns a caught exception into text or a numeric code. The three text functions each try the
 * platform's Error first and std::exception second, so an exception that matches both is answered
 * from Error, with the wording that fits the caller.
 */
#include "platform/foundation/ErrorPointer.hpp"

namespace platform {

namespace {
constexpr const char* unknownError = "Unknown error";
}

std::string errorLocalizedDescription(const std::exception_ptr& error) {
    if (const auto* platformError = errorAs<Error>(error)) return platformError->localizedDescription();
    if (const auto* exception = errorAs<std::exception>(error)) return exception->what();
    // Reached when neither type matches, such as a thrown int.
    return unknownError;
}

std::string errorDescription(const std::exception_ptr& error) {
    if (const auto* platformError = errorAs<Error>(error)) return platformError->description();
    if (const auto* exception = errorAs<std::exception>(error)) return exception->what();
    return unknownError;
}

std::string errorDebugDescription(const std::exception_ptr& error) {
    if (const auto* platformError = errorAs<Error>(error)) return platformError->debugDescription();
    if (const auto* exception = errorAs<std::exception>(error)) return exception->what();
    return unknownError;
}

// Only Error carries a code, so other exceptions report 1.
long errorCode(const std::exception_ptr& error) {
    if (const auto* platformError = errorAs<Error>(error)) return platformError->code();
    return 1;
}

}  // namespace platform
