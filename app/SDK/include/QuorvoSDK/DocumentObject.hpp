#pragma once
// One legal document of the app API (privacy policy or terms of service):
// the reply text exactly as served, never parsed. Codes itself as JSON
// {"body": text}; a document without a body is the empty object.
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Coding.hpp"

namespace quorvo::sdk {

class DocumentObject {
public:
    static constexpr std::string_view codingTypeName = "DocumentObject";

    DocumentObject() = default;
    explicit DocumentObject(std::optional<std::string> text) : body(std::move(text)) {}

    std::optional<std::string> body;

    /// "body" only when present.
    void encode(platform::Encoder& encoder) const;
    /// A missing or null "body" leaves it absent; a body that is not text fails.
    static DocumentObject decode(platform::Decoder& decoder);

    std::string description() const;

    friend bool operator==(const DocumentObject&, const DocumentObject&) = default;
};

}  // namespace quorvo::sdk
