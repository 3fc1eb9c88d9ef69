#include "QuorvoSDK/LockdownService.hpp"

#include <algorithm>

#include "QuorvoSDK/AccountManager.hpp"
#include "QuorvoSDK/SDKError.hpp"
#include "platform/foundation/JSONDecoder.hpp"

namespace quorvo::sdk {
namespace {

struct LockdownReply {
    static constexpr std::string_view codingTypeName = "Response";
    std::optional<bool> isLockedDown;
    static LockdownReply decode(platform::Decoder& decoder) {
        auto c = decoder.container();
        return {c.decodeIfPresent<bool>("is_locked_down")};
    }
};

}  // namespace

platform::Error LockdownService::makeError(long code, std::string message) {
    return makeSDKError(typeName, code, std::move(message));
}

void LockdownService::fetchLockdownState(SuccessCallback onSuccess, Request::CancelledCallback onCancelled,
                                         Request::FailureCallback onFailure) const {
    auto account = AccountManager::loadStoredInfo();
    if (!account || !account->phoneNumber) {
        if (onSuccess) onSuccess(true);
        return;
    }
    std::string number = *account->phoneNumber;
    std::erase(number, '+');
    auto url = apiURL("/v3/lockdown/" + pathSegment(number));
    if (!url) {
        if (onFailure) onFailure(makeError(0, std::string(unableToCreateURLMessage)), false);
        return;
    }
    auto request = Request::make(std::move(*url), Request::Method::Get);
    // The answer is about the signed-in user's number.
    request->perUser = true;
    request->onSuccess = [onSuccess = std::move(onSuccess), onFailure](int, const platform::Data& body) {
        auto result = parseReply(body);
        if (auto* flag = std::get_if<bool>(&result)) {
            if (onSuccess) onSuccess(*flag);
        } else if (onFailure) {
            onFailure(std::get<platform::Error>(result), false);
        }
    };
    request->onCancelled = std::move(onCancelled);
    request->onFailure = onFailure;
    if (!send(request) && onFailure) onFailure(makeError(0, std::string(unableToCreateURLMessage)), false);
}

std::variant<bool, platform::Error> LockdownService::parseReply(const platform::Data& body) {
    LockdownReply reply;
    try {
        reply = platform::JSONDecoder{}.decode<LockdownReply>(body);
    } catch (const platform::Error& error) {
        return makeError(0, std::string(undecodableResponsePrefix) + error.localizedDescription());
    }
    if (!reply.isLockedDown) return makeError(0, std::string(noValueMessage));
    return *reply.isLockedDown;
}

}  // namespace quorvo::sdk
