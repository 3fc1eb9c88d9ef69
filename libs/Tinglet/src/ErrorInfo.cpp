/*
 * Turns a captured exception into text or a number, trying the platform error type first, then
 * std::exception, then a fixed fallback.
 */
#include "Tinglet/ErrorInfo.hpp"

#include "platform/foundation/Error.hpp"

namespace tinglet {

std::string errorLocalizedDescription(const std::exception_ptr& error) {
    if (const auto* platformError = errorAs<platform::Error>(error)) return platformError->localizedDescription();
    if (const auto* exception = errorAs<std::exception>(error)) return exception->what();
    return "Unknown error";
}

std::string errorDescription(const std::exception_ptr& error) {
    if (const auto* platformError = errorAs<platform::Error>(error)) return platformError->description();
    if (const auto* exception = errorAs<std::exception>(error)) return exception->what();
    return "Unknown error";
}

// An exception that is not a platform error has no code to offer, so a std::runtime_error gives 1.
long errorCode(const std::exception_ptr& error) {
    if (const auto* platformError = errorAs<platform::Error>(error)) return platformError->code();
    return 1;
}

}  // namespace tinglet
