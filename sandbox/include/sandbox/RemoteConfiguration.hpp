#pragma once
// The remote configuration the sandbox serves under "/corvane": changing one
// value of every configuration (the default, every track and sub track), as
// the service's console would. The host's `remoteConfig` and tests use it;
// clients see the change at their next fetch (the list's Last-Modified moves
// on).
//
//   sandbox::setRemoteValue(sandbox.database(), "automatic_call_recording_enabled", "true");
#include <expected>
#include <string>

namespace quorvo::sandbox {

class Database;

/// Sets `key` to the JSON value `jsonValue` in every configuration; a text
/// that is not JSON, an empty key or a targeting key ("__...") is refused.
std::expected<void, std::string> setRemoteValue(Database& db, const std::string& key, const std::string& jsonValue);

}  // namespace quorvo::sandbox
