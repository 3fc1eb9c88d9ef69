#pragma once
// The keyed-archive form of the login session, kept in the keychain under the
// class name "QuorvoSDKSessionObject" with its token under "token".
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "QuorvoSDK/SessionObject.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/NSCoding.hpp"

namespace quorvo::sdk {

class StoredSession : public platform::NSCoding {
public:
    static constexpr std::string_view className = "QuorvoSDKSessionObject";

    StoredSession() = default;
    explicit StoredSession(std::optional<std::string> token) : token(std::move(token)) {}

    std::optional<std::string> token;

    std::string archiveClassName() const override { return std::string(className); }
    void encode(platform::NSCoder& coder) const override;
    static std::shared_ptr<StoredSession> init(const platform::NSCoder& coder);
    /// Registers this class and the legacy session class with the unarchiver.
    static void registerArchiveClasses();

    /// The archive of `session`.
    static platform::Data archive(const SessionObject& session);
    /// The session held by `data`, or nothing when the bytes are not an
    /// archive of this class (legacy records included).
    static std::shared_ptr<SessionObject> unarchive(const platform::Data& data);
};

}  // namespace quorvo::sdk
