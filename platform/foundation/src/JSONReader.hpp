#pragma once
// The JSON parser under JSONSerialization and JSONDecoder (not installed):
// a reader that builds our document model in one pass.
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/JSONNode.hpp"

namespace platform::detail {

/// Deeper documents are refused, so that nothing recursive over a document
/// can run out of stack.
inline constexpr std::size_t kMaxJSONDepth = 512;

/// The document, or nothing with `error` set to the parser's message.
/// A number beyond a double's range is refused (a document cannot carry an
/// infinity), as is a NUL byte anywhere.
std::optional<JSONNode> readJSON(std::string_view text, std::string& error);

}  // namespace platform::detail
