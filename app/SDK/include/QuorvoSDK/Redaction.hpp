#pragma once
// The session token travels in URL query items ("token", "activation_token")
// and in the form field "session[token]". Whatever is logged, shown or
// described passes through these functions first, so the token's value never
// appears in a log line, an error text or a debug description.
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Error.hpp"

namespace quorvo::sdk {

/// What a hidden value is replaced with.
inline constexpr std::string_view redactedValue = "<redacted>";

/// `text` with the value of every session-token item hidden: "token=",
/// "activation_token=" and "session[token]=" (also with the brackets
/// percent-encoded), wherever such an item starts a text, follows "?", "&"
/// or a blank, up to the next "&", "#", blank or quote.
std::string redactSecrets(std::string_view text);

/// The error with every text of its user information (and of its underlying
/// errors) redacted; nothing when no text needed it, so the caller keeps the
/// original object.
std::optional<platform::Error> redactSecrets(const platform::Error& error);

}  // namespace quorvo::sdk
