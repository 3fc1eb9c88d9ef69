#pragma once
// The plain-text form of the keychain's contents inside the encrypted store:
// JSON with every value tagged by its kind, so texts, numbers, Booleans,
// dates, bytes and opaque values come back as they went in.
#include <optional>
#include <string>

#include "platform/security/KeychainStore.hpp"

namespace platform::security::coding {

std::string encode(const KeychainContents& contents);
/// Nothing when the text is not a well-formed contents document.
std::optional<KeychainContents> decode(const std::string& text);

}  // namespace platform::security::coding
