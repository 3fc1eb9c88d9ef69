#pragma once
// The platform's file errors: NSCocoaErrorDomain codes with the file's path,
// a description naming the file, and the POSIX error underneath.
#include <string_view>

#include "platform/foundation/Error.hpp"

namespace platform::fileerrors {

enum class Access { read, write, remove };

/// The Cocoa code for a POSIX error of that kind of access.
long codeFor(Access access, int posixError);
/// `namesFile` false: the description says "the file" (the path stays
/// under NSFilePath), for a file the app made for itself and the user never
/// named.
Error make(long code, std::string_view path, int posixError, bool namesFile = true);
/// codeFor + make from errno-style values.
Error fromPosix(Access access, std::string_view path, int posixError);

}  // namespace platform::fileerrors
