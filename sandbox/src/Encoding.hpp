#pragma once
// The text encodings of bytes that the sandbox's peers use: lower-case
// hexadecimal (signatures, digests, keys) and standard Base64; HTML text
// and URL query components.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorvo::sandbox {

/// Two lower-case hexadecimal digits a byte.
std::string hexEncode(const void* bytes, std::size_t count);

/// The bytes of strict standard Base64 ("+" and "/", padded to a multiple
/// of four, no white space or line breaks); nothing when the text is not
/// such Base64. The empty text decodes to no bytes.
std::optional<std::string> base64Decode(std::string_view text);

/// The text with "<", ">", "&", the double and the single quote written as
/// HTML character references: safe inside elements and quoted attributes.
std::string escapeHTML(std::string_view text);

/// A query component: unreserved characters (letters, digits, "-", ".",
/// "_", "~") as they are, every other byte as "%XX".
std::string percentEncodeComponent(std::string_view text);

/// Whether the text is a UUID in its 36-character form: five groups of
/// 8-4-4-4-12 hexadecimal digits (either case) joined by "-".
bool isUUID(std::string_view text);

}  // namespace quorvo::sandbox
