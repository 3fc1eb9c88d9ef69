#pragma once
// The app's bundle as the host launches it: the resources shipped with the
// program (app/resources, copied beside it as Quorvo.app) with the backend
// as every service's address, kept in a data root.
#include <filesystem>
#include <string>
#include <vector>

namespace quorvo::host {

/// Makes DATA_ROOT/Quorvo.app the same as `shipped` (a file already the same
/// is left as it is, what `shipped` lacks goes; an empty bundle when
/// `shipped` is no folder), writes its Info.json with `backend` as the app
/// API, support and legal pages' address and the KEY=JSON `infoSettings`
/// (checked by the caller), and makes it the main bundle, whose language the
/// app's current locale then speaks in the device's region. False, with a line
/// on standard error, when the bundle cannot be written.
bool prepareAppBundle(const std::filesystem::path& dataRoot, const std::filesystem::path& shipped,
                      const std::string& backend, const std::vector<std::string>& infoSettings);

}  // namespace quorvo::host
