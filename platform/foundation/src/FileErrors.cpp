/*
 * Builds the Error values that file operations throw. An access kind and an errno value are mapped
 * to a Cocoa code, and the code then selects the sentence shown to the user. The path and that
 * sentence go into the user info, and the errno value becomes a nested POSIX error. The "own"
 * variants take the same route but leave the file's name out of the sentence.
 */
#include "FileErrors.hpp"

#include <fmt/core.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/foundation/FileManager.hpp"

namespace platform::fileerrors {

// The same errno can give different codes: ENOENT is NSFileReadNoSuchFileError for a read but
// NSFileNoSuchFileError for a write or a removal.
long codeFor(Access access, int posixError) {
    switch (access) {
        case Access::read:
            return posixError == ENOENT || posixError == ENOTDIR ? NSFileReadNoSuchFileError
                                                                 : NSFileReadUnknownError;
        case Access::remove:
            return posixError == ENOENT ? NSFileNoSuchFileError : NSFileWriteUnknownError;
        case Access::write:
            switch (posixError) {
                case ENOENT:
                // ENOTDIR means that a parent in the path is not a directory, so the target cannot
                // exist there either.
                case ENOTDIR: return NSFileNoSuchFileError;
                case EEXIST: return NSFileWriteFileExistsError;
                case EACCES:
                case EPERM:
                case EROFS: return NSFileWriteNoPermissionError;
                case ENOSPC:
                case EDQUOT: return NSFileWriteOutOfSpaceError;
                default: return NSFileWriteUnknownError;
            }
    }
    // Each named access kind returns inside the switch, so this serves only a value outside the
    // enum.
    return NSFileWriteUnknownError;
}

Error make(long code, std::string_view path, int posixError, bool namesFile) {
    const std::string name = std::filesystem::path(path).filename().string();
    // "The file “x.m4a”", or only "The file" where the name is the app's own.
    const std::string file = namesFile ? fmt::format("file “{}”", name) : std::string("file");
    std::string text;
    switch (code) {
        case NSFileReadNoSuchFileError:
            text = fmt::format("The {} couldn’t be opened because there is no such file.", file);
            break;
        case NSFileReadUnknownError: text = fmt::format("The {} couldn’t be opened.", file); break;
        case NSFileNoSuchFileError: text = fmt::format("The {} doesn’t exist.", file); break;
        case NSFileWriteFileExistsError:
            text = fmt::format("The {} couldn’t be saved because a file with the same name already exists.", file);
            break;
        case NSFileWriteNoPermissionError:
            text = fmt::format("You don’t have permission to save the {}.", file);
            break;
        case NSFileWriteOutOfSpaceError:
            text = fmt::format("The {} couldn’t be saved because there isn’t enough space.", file);
            break;
        // Codes without a case of their own, NSFileWriteUnknownError among them, get the general
        // saving message.
        default: text = fmt::format("The {} couldn’t be saved.", file); break;
    }
    Error::UserInfo info{{std::string(NSFilePathErrorKey), JSONNode(std::string(path))},
                         {std::string(NSLocalizedDescriptionKey), JSONNode(text)}};
    // Stays null for a posixError of 0, which means that no system error is known; ownFileError
    // relies on this.
    std::shared_ptr<const Error> underlying;
    if (posixError != 0) {
        underlying = std::make_shared<Error>(
            "NSPOSIXErrorDomain", posixError,
            Error::UserInfo{{std::string(NSLocalizedDescriptionKey), JSONNode(std::strerror(posixError))}});
    }
    return Error(std::string(NSCocoaErrorDomain), code, std::move(info), std::move(underlying));
}

Error fromPosix(Access access, std::string_view path, int posixError) {
    return make(codeFor(access, posixError), path, posixError);
}

}  // namespace platform::fileerrors

namespace platform {

Error fileWriteError(std::string_view path, int posixError) {
    return fileerrors::fromPosix(fileerrors::Access::write, path, posixError);
}

Error ownFileWriteError(std::string_view path, int posixError) {
    using namespace fileerrors;
    return make(codeFor(Access::write, posixError), path, posixError, false);
}

// Rebuilds an existing file error without the file's name. Errors from another domain, or without
// a path string, come back unchanged. The rebuilt error keeps the code, path and POSIX number, but
// other user info entries are not carried over.
Error ownFileError(const Error& fileError) {
    if (fileError.domain() != NSCocoaErrorDomain) return fileError;
    const auto path = fileError.userInfo().find(NSFilePathErrorKey);
    if (path == fileError.userInfo().end() || !path->second.stringValue()) return fileError;
    const auto& under = fileError.underlyingError();
    // Only an underlying error of the POSIX domain holds an errno value; a code from another
    // domain would be described wrongly by strerror.
    const int posix = under && under->domain() == "NSPOSIXErrorDomain" ? static_cast<int>(under->code()) : 0;
    return fileerrors::make(fileError.code(), *path->second.stringValue(), posix, false);
}

}  // namespace platform
