#pragma once
// The numeric code of an error taken as an NSError.
#include <exception>

namespace quorvo::ui {

/// The code of a platform::Error (or an error derived from one); any other
/// error is bridged first, and a bridged error has the code 1.
long nsErrorCode(const std::exception& error);
/// The same for a caught error; a null pointer, or a thrown value that is
/// not an exception, is bridged too.
long nsErrorCode(const std::exception_ptr& error);

}  // namespace quorvo::ui
