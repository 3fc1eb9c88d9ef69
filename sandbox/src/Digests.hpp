#pragma once
// Digests of what the sandbox must recognise but not keep: session and
// identity tokens (random 256-bit values, so a plain SHA-256 is as good as
// the token for a lookup and useless to whoever reads the database), codes
// (only a million of them, so keyed with a key that lives in memory), and
// the signatures of audio addresses.
#include <string>
#include <string_view>

namespace quorvo::sandbox {

/// SHA-256 of the text, as lower-case hex.
std::string digestHex(std::string_view text);
/// HMAC-SHA-256 of the text under `key`, as lower-case hex.
std::string keyedDigestHex(std::string_view key, std::string_view text);
/// Whether two texts are equal, in a time that does not depend on where
/// they differ.
bool equalInConstantTime(std::string_view a, std::string_view b);

}  // namespace quorvo::sandbox
