#include "Vantor/ErrorText.hpp"

#include "platform/foundation/Error.hpp"

namespace vantor {

namespace {
constexpr const char* unknownError = "Unknown error";
}

std::string errorDescription(const std::exception_ptr& error) {
    if (const auto* platformError = errorAs<platform::Error>(error)) return platformError->description();
    if (const auto* exception = errorAs<std::exception>(error)) return exception->what();
    return unknownError;
}

std::string errorDebugDescription(const std::exception_ptr& error) {
    if (const auto* platformError = errorAs<platform::Error>(error)) return platformError->debugDescription();
    if (const auto* exception = errorAs<std::exception>(error)) return exception->what();
    return unknownError;
}

std::string optionalErrorDescription(const std::exception_ptr& error) {
    if (!error) return "nil";
    return "Optional(" + errorDescription(error) + ")";
}

}  // namespace vantor
