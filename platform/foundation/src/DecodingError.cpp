/*
 * Builds the errors raised while decoding and renders them as text. The static factories choose a
 * kind and fill only the fields that kind uses; the constructor then maps the kind to a Cocoa code
 * and copies the context's text and path into the base Error's user info. The full context is also
 * kept, so description() can print the coding path and any underlying error.
 */
#include "platform/foundation/DecodingError.hpp"

#include <fmt/format.h>

namespace platform {

namespace {
// Missing values and keys share 4865, while mismatched and corrupt data share 4864.
// defaultLocalizedDescription picks its message by these numbers, so both places must agree.
long cocoaCode(DecodingError::Kind kind) {
    switch (kind) {
        case DecodingError::Kind::valueNotFound:
        case DecodingError::Kind::keyNotFound: return 4865;
        case DecodingError::Kind::typeMismatch:
        case DecodingError::Kind::dataCorrupted: return 4864;
    }
    return 4864;
}

Error::UserInfo userInfoOf(const DecodingError::Context& context) {
    Error::UserInfo info;
    info.emplace(std::string(NSDebugDescriptionErrorKey), JSONNode(context.debugDescription));
    info.emplace(std::string(NSCodingPathErrorKey), JSONNode(codingPathString(context.codingPath)));
    return info;
}

// Wraps text in quotes and puts a backslash before each inner quote or backslash, so a"b becomes
// "a\"b". Other characters, line breaks included, pass through unchanged.
std::string quotedDebug(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
    return out;
}
}  // namespace

// Static and free of any decoding state, so EncodingError::description uses it for its own context
// too.
std::string DecodingError::describe(const Context& context) {
    std::string underlying =
        context.underlyingError ? "Optional(" + context.underlyingError->debugDescription() + ")" : "nil";
    return fmt::format("Context(codingPath: {}, debugDescription: {}, underlyingError: {})",
                       codingPathDescription(context.codingPath), quotedDebug(context.debugDescription), underlying);
}

DecodingError::DecodingError(const DecodingError&) = default;
DecodingError::DecodingError(DecodingError&&) = default;
DecodingError& DecodingError::operator=(const DecodingError&) = default;
DecodingError& DecodingError::operator=(DecodingError&&) = default;
DecodingError::~DecodingError() = default;

// The base is initialised first and reads context while it is still whole; only the last member
// initialiser moves it away. Moving it earlier would lose the description, path or underlying
// error.
DecodingError::DecodingError(Kind kind, std::string typeName, std::optional<CodingKey> key, Context context)
    : Error(std::string(NSCocoaErrorDomain), cocoaCode(kind), userInfoOf(context), context.underlyingError),
      kind_(kind),
      typeName_(std::move(typeName)),
      key_(std::move(key)),
      context_(std::move(context)) {
    // The base constructor ran before kind_, key_ and context_ were set, so the text is refreshed
    // once they are in place.
    refreshWhat();
}

DecodingError DecodingError::typeMismatch(std::string typeName, Context context) {
    return DecodingError(Kind::typeMismatch, std::move(typeName), std::nullopt, std::move(context));
}
DecodingError DecodingError::valueNotFound(std::string typeName, Context context) {
    return DecodingError(Kind::valueNotFound, std::move(typeName), std::nullopt, std::move(context));
}
// The one factory that sets key_; typeName_ stays empty, and description() prints the key in its
// place.
DecodingError DecodingError::keyNotFound(CodingKey key, Context context) {
    return DecodingError(Kind::keyNotFound, {}, std::move(key), std::move(context));
}
DecodingError DecodingError::dataCorrupted(Context context) {
    return DecodingError(Kind::dataCorrupted, {}, std::nullopt, std::move(context));
}

std::string_view DecodingError::kindName(Kind kind) noexcept {
    switch (kind) {
        case Kind::typeMismatch: return "typeMismatch";
        case Kind::valueNotFound: return "valueNotFound";
        case Kind::keyNotFound: return "keyNotFound";
        case Kind::dataCorrupted: return "dataCorrupted";
    }
    return "dataCorrupted";
}

std::string DecodingError::description() const {
    std::string context = describe(context_);
    switch (kind_) {
        case Kind::typeMismatch:
        case Kind::valueNotFound: return fmt::format("{}({}, {})", kindName(kind_), typeName_, context);
        case Kind::keyNotFound: return fmt::format("keyNotFound({}, {})", key_ ? key_->description() : "", context);
        case Kind::dataCorrupted: return fmt::format("dataCorrupted({})", context);
    }
    return context;
}

}  // namespace platform
