#pragma once
// "Any error" is an exception pointer; these read one: its concrete type,
// and the texts and code of the platform error it bridges to.
#include <exception>
#include <string>

#include "platform/foundation/Error.hpp"

namespace platform {

/// The error when it is an `E` (or derives from one); null otherwise or when
/// there is no error. The pointer lives as long as `error`.
template <class E>
const E* errorAs(const std::exception_ptr& error) noexcept {
    if (!error) return nullptr;
    try {
        std::rethrow_exception(error);
    } catch (const E& typed) {
        return &typed;
    } catch (...) {
        return nullptr;
    }
}

/// A platform error's localized description, another exception's what(),
/// "Unknown error" for anything else.
std::string errorLocalizedDescription(const std::exception_ptr& error);
/// The printed form: a platform error's description, another exception's
/// what(), "Unknown error" for anything else.
std::string errorDescription(const std::exception_ptr& error);
/// The debug form: a platform error's debug description (domain, code and
/// user information), another exception's what(), "Unknown error" else.
std::string errorDebugDescription(const std::exception_ptr& error);
/// The code of the platform error the error bridges to: a platform error's
/// own code; 1 for any other error.
long errorCode(const std::exception_ptr& error);

}  // namespace platform
