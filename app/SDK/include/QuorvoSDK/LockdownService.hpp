#pragma once
// Asks the app API whether the application is locked down for the signed-in
// phone number ("/v3/lockdown/<number without '+'>"). Without a stored
// account or phone number the answer is "locked down" at once. No state, no
// retries: retrying is the caller's choice.
#include <expected>
#include <functional>
#include <string_view>

#include "QuorvoSDK/Request.hpp"
#include "QuorvoSDK/Service.hpp"

namespace quorvo::sdk {

class LockdownService : public Service {
public:
    static constexpr std::string_view typeName = "LockdownService";
    static constexpr std::string_view noValueMessage = "No `is_locked_down` value was returned";

    using SuccessCallback = std::function<void(bool isLockedDown)>;

    explicit LockdownService(std::weak_ptr<SDKContext> root) : Service(std::move(root)) {}

    static platform::Error makeError(long code, std::string message);

    void fetchLockdownState(SuccessCallback onSuccess, Request::CancelledCallback onCancelled,
                            Request::FailureCallback onFailure) const;

    /// The reply handling: the flag or the error.
    static std::expected<bool, platform::Error> parseReply(const platform::Data& body);
};

}  // namespace quorvo::sdk
