/*
 * Encodes and decodes a session as a single "token" member, which may be absent both ways, and
 * describes it so that the text shows whether there is a token but not its value.
 */
#include "QuorvoSDK/SessionObject.hpp"

#include "QuorvoSDK/ModelDescription.hpp"
#include "QuorvoSDK/Redaction.hpp"

namespace quorvo::sdk {

void SessionObject::encode(platform::Encoder& encoder) const {
    auto c = encoder.container();
    c.encodeIfPresent("token", token);
}

SessionObject SessionObject::decode(platform::Decoder& decoder) {
    auto c = decoder.container();
    return SessionObject(c.decodeIfPresent<std::string>("token"));
}

std::string SessionObject::description() const {
    return ModelDescription("QuorvoSDK.SessionObject")
        .rawField("token", token ? "Optional(\"" + std::string(redactedValue) + "\")" : "nil")
        .text();
}

}  // namespace quorvo::sdk
