#pragma once
// Atomic replacement of a file's contents: the bytes go to a temporary file
// in the same directory, which is renamed over the target. A reader (this
// process or another) sees either the old contents or the new, never a
// mixture, from the moment the call returns; a crash of the process leaves
// at most a stray temporary file. Contents that replace others are flushed
// to disk before the rename (a power loss leaves the old contents or the new,
// never an empty file); the rest of the flush (a new file, then the
// directory) follows on a thread of its own, so a writer does not wait for
// the disk: a burst of changes to one directory (start-up writing its
// defaults and keychain) costs one directory flush, and what was written is
// on disk a moment later, and at the latest when the program ends normally
// (flushReplacedFiles() waits for it earlier). Files hold the user's state:
// they are created readable and writable by the user only unless a mode
// says otherwise.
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

/// Waits until every file replaced so far, and its directory, is flushed to
/// disk.
void flushReplacedFiles();

/// The same replacement for a file guarded by an advisory lock (flock): the
/// new file is locked exclusively before it takes the name, and on success
/// `descriptor` receives it, open (close-on-exec) and still locked. Whoever
/// waits on the lock of the old file must check after locking that the name
/// still refers to the file it locked, and open it again if not.
std::error_code replaceFileLocked(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                  int& descriptor, mode_t mode = 0600);

}  // namespace platform
