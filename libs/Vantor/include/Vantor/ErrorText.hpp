#pragma once
// Errors travel as exceptions; a value that carries "any error" holds an
// exception pointer. These read such a pointer: its concrete type, and the
// two text forms that messages and events use.
#include <exception>
#include <string>

namespace vantor {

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

/// The printed form: a platform error's description, another exception's
/// what(), "Unknown error" for anything else.
std::string errorDescription(const std::exception_ptr& error);
/// The debug form: a platform error's debug description (domain, code and
/// user information), another exception's what(), "Unknown error" else.
std::string errorDebugDescription(const std::exception_ptr& error);
/// "Optional(<printed form>)", or "nil" without an error.
std::string optionalErrorDescription(const std::exception_ptr& error);

}  // namespace vantor
