#pragma once
// Base64 as the sandbox's peers send it: the standard alphabet with padding.
#include <optional>
#include <string>
#include <string_view>

namespace quorvo::sandbox {

/// The bytes of strict standard Base64 ("+" and "/", padded to a multiple
/// of four, no white space or line breaks); nothing when the text is not
/// such Base64. The empty text decodes to no bytes.
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace quorvo::sandbox
