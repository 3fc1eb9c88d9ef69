#pragma once
// Errors travel as exceptions; "any error" is an exception pointer. These
// read one the way the events need it: as the platform error it bridges to
// (code and localized description), or in its printable form.
#include <exception>
#include <optional>
#include <string>

namespace tinglet {

/// The error when it is an `E` (or derives from one); null otherwise.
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
/// The printable form: a platform error's description, another exception's
/// what(), "Unknown error" else.
std::string errorDescription(const std::exception_ptr& error);
/// The code of the platform error the error bridges to: a platform error's
/// own code; 1 for any other error.
long errorCode(const std::exception_ptr& error);

}  // namespace tinglet
