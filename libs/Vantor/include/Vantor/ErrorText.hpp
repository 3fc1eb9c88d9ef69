#pragma once
// Errors travel as exceptions; a value that carries "any error" holds an
// exception pointer, read through the platform's readers (its concrete type,
// the printed and the debug form).
#include <exception>
#include <string>

#include "platform/foundation/ErrorPointer.hpp"

namespace vantor {

using platform::errorAs;
using platform::errorDebugDescription;
using platform::errorDescription;

/// "Optional(<printed form>)", or "nil" without an error.
std::string optionalErrorDescription(const std::exception_ptr& error);

}  // namespace vantor
