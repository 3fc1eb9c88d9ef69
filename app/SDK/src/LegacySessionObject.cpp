/*
 * Archives a legacy session's token under the key "token" and restores it from there; both methods
 * must keep the same key.
 */
#include "QuorvoSDK/LegacySessionObject.hpp"

#include "ArchiveFields.hpp"

namespace quorvo::sdk {

void LegacySessionObject::encode(platform::NSCoder& coder) const { coder.encode(archive::value(token), "token"); }

std::shared_ptr<LegacySessionObject> LegacySessionObject::init(const platform::NSCoder& coder) {
    auto object = std::make_shared<LegacySessionObject>();
    object->token = archive::text(coder, "token");
    return object;
}

}  // namespace quorvo::sdk
