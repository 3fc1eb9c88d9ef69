#pragma once
// The remote-configuration service's stored configurations, changed from
// outside a request: the host's `remoteConfig` and tests set one key in
// every configuration (default, tracks and sub tracks), so any device gets
// it with its next fetch.
#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvo::sandbox {

class Database;

/// Sets `key` to the JSON value `json` in every stored configuration and
/// marks them changed (a conditional fetch gets them again). Answers how
/// many configurations changed, or nothing when `json` is not JSON.
std::optional<std::int64_t> setRemoteConfigValue(Database& db, std::string_view key, std::string_view json);

}  // namespace quorvo::sandbox
