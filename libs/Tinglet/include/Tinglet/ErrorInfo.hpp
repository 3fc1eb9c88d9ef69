#pragma once
// Errors travel as exceptions; "any error" is an exception pointer. The
// events read one through the platform's readers: as the platform error it
// bridges to (code and localized description), or in its printable form.
#include "platform/foundation/ErrorPointer.hpp"

namespace tinglet {

using platform::errorAs;
using platform::errorCode;
using platform::errorDescription;
using platform::errorLocalizedDescription;

}  // namespace tinglet
