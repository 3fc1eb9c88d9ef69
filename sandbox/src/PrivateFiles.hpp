#pragma once
// The sandbox's own folders and files are the user's alone (0700 and 0600),
// whatever the program's umask (the host and the standalone program set it
// to 077; a sandbox inside another program cannot count on that): they hold
// its database, keys and the calls' audio. Whole files it replaces go
// through platform::writeFileAtomically, 0600 too.
#include <cstdio>
#include <filesystem>

namespace quorvo::sandbox {

/// Creates `directory` and any missing folder above it, each made 0700;
/// `directory` itself is made 0700 when it was there already.
void createPrivateDirectories(const std::filesystem::path& directory);
/// Makes an existing file 0600 (a file another library wrote).
void makeFilePrivate(const std::filesystem::path& file);
/// Opens `file` for writing, created or emptied, 0600 before anything is
/// written to it; throws std::runtime_error when it cannot.
std::FILE* openPrivateFile(const std::filesystem::path& file);

}  // namespace quorvo::sandbox
