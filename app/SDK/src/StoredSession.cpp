/*
 * Turns a session into archive bytes and back by way of StoredSession, which carries just the
 * token. Nothing else of a session is written, so unarchive builds a new SessionObject from the
 * token alone.
 */
#include "QuorvoSDK/StoredSession.hpp"

#include <mutex>

#include "ArchiveFields.hpp"
#include "QuorvoSDK/LegacySessionObject.hpp"
#include "platform/foundation/NSKeyedArchiver.hpp"
#include "platform/foundation/NSKeyedUnarchiver.hpp"

namespace quorvo::sdk {

void StoredSession::encode(platform::NSCoder& coder) const { coder.encode(archive::value(token), "token"); }

std::shared_ptr<StoredSession> StoredSession::init(const platform::NSCoder& coder) {
    return std::make_shared<StoredSession>(archive::text(coder, "token"));
}

void StoredSession::registerArchiveClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        platform::NSKeyedUnarchiver::registerClass<StoredSession>();
        platform::NSKeyedUnarchiver::registerClass<LegacySessionObject>();
    });
}

platform::Data StoredSession::archive(const SessionObject& session) {
    return platform::NSKeyedArchiver::archivedData(std::make_shared<StoredSession>(session.token));
}

std::shared_ptr<SessionObject> StoredSession::unarchive(const platform::Data& data) {
    // Must come before the unarchiver runs, which needs the classes registered to find them by
    // name; call_once makes repeated calls do nothing.
    registerArchiveClasses();
    auto stored = platform::NSKeyedUnarchiver::unarchivedObject<StoredSession>(data);
    // Data that yields no stored session gives null, so callers must test the result.
    if (!stored) return nullptr;
    return std::make_shared<SessionObject>(stored->token);
}

}  // namespace quorvo::sdk
