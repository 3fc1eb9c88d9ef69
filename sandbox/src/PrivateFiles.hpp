#pragma once
// The sandbox's own folders and files are the user's alone (0700 and 0600),
// whatever the program's umask: they hold its database, keys and the calls'
// audio.
#include <cstdio>
#include <filesystem>
#include <string_view>

namespace quorvo::sandbox {

/// Creates `directory` and any missing folder above it, each made 0700;
/// `directory` itself is made 0700 when it was there already.
void createPrivateDirectories(const std::filesystem::path& directory);
/// Makes an existing file 0600 (a file another library wrote).
void makePrivate(const std::filesystem::path& file);
/// Opens `file` for writing, created or emptied, 0600 before anything is
/// written to it; throws std::runtime_error when it cannot.
std::FILE* openPrivateFile(const std::filesystem::path& file);
/// Writes `bytes` to `file` atomically (a temporary file, synced, renamed
/// over it), 0600; throws std::runtime_error when it cannot.
void writePrivateFile(const std::filesystem::path& file, std::string_view bytes);

}  // namespace quorvo::sandbox
