#pragma once
// The JSON parser under JSONSerialization and JSONDecoder (not installed):
// a reader of well-formed documents, and for the rest nlohmann-json's SAX
// parser, each building our document model in one pass.
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/JSONNode.hpp"

namespace platform::detail {

/// Deeper documents are refused, so that nothing recursive over a document
/// can run out of stack.
inline constexpr std::size_t kMaxJSONDepth = 512;

struct JSONReadOptions {
    /// Numbers that overflow a double are an error instead of an infinity.
    bool rejectNonFinite = false;
};

/// The document, or nothing with `error` set to the parser's message.
std::optional<JSONNode> readJSON(std::string_view text, const JSONReadOptions& options, std::string& error);

/// The same through nlohmann-json's parser alone: readJSON's answer for any
/// text its own reader leaves to it (a syntax error, an invalid byte, a
/// number beyond what it converts itself).
std::optional<JSONNode> readJSONByGeneralParser(std::string_view text, const JSONReadOptions& options,
                                                std::string& error);

}  // namespace platform::detail
