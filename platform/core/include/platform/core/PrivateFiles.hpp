#pragma once
// Files that are their user's alone: what the device keeps (the container, the
// keychain, the backend's database, logs, caches) is no one else's to read on
// a shared machine, whatever the umask the process was started with.
#include <filesystem>
#include <vector>

namespace platform {

/// From now on what the process creates is its user's alone (folders 0700,
/// files 0600 when made with the usual 0777 and 0666): the umask becomes 077.
/// Returns the umask it replaced.
unsigned keepNewFilesPrivate();

/// Takes the group's and others' permissions off `root` and off every folder
/// and file below it (links are neither followed nor changed), as a run under
/// a wider umask may have left them. Returns the paths whose modes still
/// grant the group or others anything afterwards: on a file system that does
/// not keep modes (FAT, or a share mounted with fixed modes) every one; empty
/// when every mode held, or when `root` does not exist. A root folder that is
/// already its user's alone is not walked: nothing below it is reachable by
/// others.
std::vector<std::filesystem::path> makePrivate(const std::filesystem::path& root);

}  // namespace platform
