#pragma once
// The numeric code and the localized description of an error taken as an
// NSError.
#include <exception>
#include <string>

namespace quorvo::ui {

/// The code of a platform::Error (or an error derived from one); any other
/// error is bridged first, and a bridged error has the code 1.
long nsErrorCode(const std::exception& error);
/// The same for a caught error; a null pointer, or a thrown value that is
/// not an exception, is bridged too.
long nsErrorCode(const std::exception_ptr& error);

/// What a banner shows for a caught error: a platform::Error's localized
/// description, another exception's what(), else "Unknown error".
std::string localizedDescription(const std::exception_ptr& error);

}  // namespace quorvo::ui
