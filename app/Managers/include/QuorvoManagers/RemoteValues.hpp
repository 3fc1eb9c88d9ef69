#pragma once
// Typed reads of the remote configuration: a missing key and a value of
// another type read alike, as nothing. Booleans, integers and texts stay
// apart (a text "true" is no Boolean, 1 is no Boolean, 1.0 is no integer).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/PropertyList.hpp"

namespace quorvo::managers {

std::optional<bool> remoteBool(const platform::PropertyList::Dictionary& configs, std::string_view key);
std::optional<std::int64_t> remoteInteger(const platform::PropertyList::Dictionary& configs, std::string_view key);
std::optional<std::string> remoteString(const platform::PropertyList::Dictionary& configs, std::string_view key);
/// A list of texts only; a list with any other element reads as nothing.
std::optional<std::vector<std::string>> remoteStringList(const platform::PropertyList::Dictionary& configs,
                                                         std::string_view key);
std::optional<platform::PropertyList::Dictionary> remoteDictionary(const platform::PropertyList::Dictionary& configs,
                                                                   std::string_view key);

}  // namespace quorvo::managers
