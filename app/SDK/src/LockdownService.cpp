/*
 * Asks the server whether the signed-in user's phone number is locked down and hands the answer to
 * callbacks. fetchLockdownState takes the number from the stored account, builds the URL and sends
 * the request; parseReply turns the reply into a bool or an error, which picks the success or the
 * failure callback.
 */
#include "QuorvoSDK/LockdownService.hpp"

#include <algorithm>

#include "Decoding.hpp"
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
    // Without a stored account or phone number there is no number to ask about, and the state is
    // reported as locked down at once, with no request.
    if (!account || !account->phoneNumber) {
        if (onSuccess) onSuccess(true);
        return;
    }
    std::string number = *account->phoneNumber;
    // The path carries the number without its plus sign: +1555 is asked for as 1555.
    std::erase(number, '+');
    auto url = apiURL("/v3/lockdown/" + pathSegment(number));
    if (!url) {
        if (onFailure) onFailure(makeError(0, std::string(unableToCreateURLMessage)), false);
        return;
    }
    auto request = Request::make(std::move(*url), Request::Method::Get);
    // The answer is about the signed-in user's number.
    request->perUser = true;
    // onFailure is copied, not moved, because the reply handler, the request and the failed send
    // below each need it.
    request->onSuccess = [onSuccess = std::move(onSuccess), onFailure](int, const platform::Data& body) {
        auto result = parseReply(body);
        if (result) {
            if (onSuccess) onSuccess(*result);
        } else if (onFailure) {
            onFailure(result.error(), false);
        }
    };
    request->onCancelled = std::move(onCancelled);
    request->onFailure = onFailure;
    if (!send(request) && onFailure) onFailure(makeError(0, std::string(unableToCreateURLMessage)), false);
}

std::expected<bool, platform::Error> LockdownService::parseReply(const platform::Data& body) {
    auto decodedReply = decoded<LockdownReply>(body);
    if (!decodedReply) {
        return std::unexpected(
            makeError(0, std::string(undecodableResponsePrefix) + decodedReply.error().localizedDescription()));
    }
    LockdownReply& reply = *decodedReply;
    // A reply that decodes but has no is_locked_down is an error, not false.
    if (!reply.isLockedDown) return std::unexpected(makeError(0, std::string(noValueMessage)));
    return *reply.isLockedDown;
}

}  // namespace quorvo::sdk
