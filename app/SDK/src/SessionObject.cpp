#include "QuorvoSDK/SessionObject.hpp"

#include "QuorvoSDK/ModelDescription.hpp"
#include "QuorvoSDK/Redaction.hpp"

namespace quorvo::sdk {

std::string SessionObject::description() const {
    return ModelDescription("QuorvoSDK.SessionObject")
        .rawField("token", token ? "Optional(\"" + std::string(redactedValue) + "\")" : "nil")
        .text();
}

}  // namespace quorvo::sdk
