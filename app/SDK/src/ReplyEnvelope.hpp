#pragma once
// The two members of a reply that the request manager checks before a
// service sees it: the top-level "code" and the "code" of the top-level
// "error" object.
//
// They are read as the platform JSON decoder reads them into
//     struct { optional<int64> code; optional<struct { optional<int64> code; }> error; }
// and `readReplyEnvelope` gives that reading's result for every body, but
// without building the document: one pass checks the text is JSON and picks
// up the two members. Bodies outside what that pass handles exactly (a
// byte-order mark, escaped names, deep nesting, a code written as a fraction
// or exponent or with 19 digits or more, text that is not JSON) go to the
// decoder itself, so the two can never disagree.
#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvo::sdk {

struct ReplyEnvelope {
    std::optional<std::int64_t> code;
    /// The "code" of the "error" object; nothing when either is missing or null.
    std::optional<std::int64_t> errorCode;

    friend bool operator==(const ReplyEnvelope&, const ReplyEnvelope&) = default;
};

/// The envelope of `body`, or nothing when the decoder would not read one:
/// not JSON, not an object, a "code" that is neither null nor a whole
/// number within 64 bits, an "error" that is neither null nor an object.
/// A repeated member counts with its last value, as the decoder counts it.
std::optional<ReplyEnvelope> readReplyEnvelope(std::string_view body);

/// Whether `body` can hold a member named "code" at all, at any depth: the
/// name written out in quotes, or an escape anywhere (which could spell
/// it). A body that cannot has an envelope without either code, whatever
/// else it holds, valid JSON or not: a quick look (a search of the text)
/// settles it without reading the body.
bool mayNameCode(std::string_view body) noexcept;

/// The same through the platform JSON decoder, building the document.
std::optional<ReplyEnvelope> decodeReplyEnvelope(std::string_view body);

}  // namespace quorvo::sdk
