#pragma once
// Attributes Linux cannot keep on a file itself (creation date, backup
// exclusion): an extended attribute "user.quorvo.<name>", or, where the file
// system has none, a side file "<folder>/.quorvo-attributes/<file>.<name>".
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform::fileattr {

inline constexpr std::string_view sideFolderName = ".quorvo-attributes";

std::optional<std::string> get(const std::filesystem::path& path, std::string_view name);
bool set(const std::filesystem::path& path, std::string_view name, std::string_view value);
/// Removes the side files of an item that is gone.
void forget(const std::filesystem::path& path);
/// Carries side files along with an item that was moved (extended
/// attributes move with the file by themselves).
void move(const std::filesystem::path& from, const std::filesystem::path& to);

/// Uses side files even where extended attributes work (tests of the fallback).
void setPreferSideFiles(bool prefer);

}  // namespace platform::fileattr
