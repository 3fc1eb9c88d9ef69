#pragma once
// Atomic replacement of a file's contents: the bytes go to a temporary file
// in the same directory, which is flushed to disk (fsync) and renamed over
// the target, and the directory entry is flushed too. A reader sees either
// the old contents or the new, never a mixture; a crash leaves at most a
// stray temporary file. Files hold the user's state: they are created
// readable and writable by the user only unless a mode says otherwise.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <system_error>

namespace platform {

std::error_code writeFileAtomically(const std::filesystem::path& path,
                                    std::span<const std::uint8_t> bytes, mode_t mode = 0600);
std::error_code writeFileAtomically(const std::filesystem::path& path, std::string_view text,
                                    mode_t mode = 0600);

/// The same replacement for a file guarded by an advisory lock (flock): the
/// new file is locked exclusively before it takes the name, and on success
/// `descriptor` receives it, open (close-on-exec) and still locked. Whoever
/// waits on the lock of the old file must check after locking that the name
/// still refers to the file it locked, and open it again if not.
std::error_code replaceFileLocked(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                  int& descriptor, mode_t mode = 0600);

}  // namespace platform
