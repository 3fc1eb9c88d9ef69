#pragma once
// Helpers shared by the coder sources (not installed).
#include <string>
#include <string_view>

#include "platform/foundation/CodingKey.hpp"
#include "platform/foundation/DecodingError.hpp"
#include "platform/foundation/JSONNode.hpp"

namespace platform::detail {

/// How a found value is named in a type mismatch.
std::string_view foundDescription(const JSONNode& node);

/// Throws valueNotFound for null and typeMismatch for everything else.
[[noreturn]] void throwUnexpected(const JSONNode& node, const std::string& typeName, const PathRef& path);

}  // namespace platform::detail
