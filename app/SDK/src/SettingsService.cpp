/*
 * Reads and changes the beep-tone setting through the backend's account and command endpoints, and
 * keeps the record from the last successful reply. Both operations send through sendRequest, and
 * each has its own parser that yields either a SettingsObject or an error. A good record is stored
 * by keep before the caller's callback runs. Reply callbacks hold the service weakly, so a reply
 * that arrives after its destruction still reaches the caller but is stored nowhere.
 */
#include "QuorvoSDK/SettingsService.hpp"

#include "Decoding.hpp"
#include "JSONBody.hpp"
#include "QuorvoSDK/ReplyError.hpp"
#include "QuorvoSDK/SDKContext.hpp"
#include "QuorvoSDK/SDKError.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/core/Console.hpp"
#include "platform/foundation/JSONDecoder.hpp"

namespace quorvo::sdk {
namespace {

// Compared with an error code, which works because parseAccountReply uses the HTTP status as the
// code of its error: a 401 reply arrives in refreshSettings as code 401.
constexpr int unauthorizedStatus = 401;

struct AccountSettings {
    static constexpr std::string_view codingTypeName = "AccountSettings";
    std::optional<std::string> warningTone;
    static AccountSettings decode(platform::Decoder& decoder) {
        auto c = decoder.container();
        return {c.decodeIfPresent<std::string>("warning_tone")};
    }
};

struct AccountValues {
    static constexpr std::string_view codingTypeName = "Values";
    std::optional<AccountSettings> accountSettings;
    static AccountValues decode(platform::Decoder& decoder) {
        auto c = decoder.container();
        return {c.decodeIfPresent<AccountSettings>("account_settings")};
    }
};

// The "/v3/account" reply as far as the settings read it; every key may be
// absent or null, but one of another type fails the whole reply.
struct AccountReply {
    static constexpr std::string_view codingTypeName = "Response";
    std::optional<std::string> status;
    std::optional<std::int64_t> code;
    std::optional<std::string> message;
    std::optional<AccountValues> values;
    static AccountReply decode(platform::Decoder& decoder) {
        auto c = decoder.container();
        return {c.decodeIfPresent<std::string>("status"), c.decodeIfPresent<std::int64_t>("code"),
                c.decodeIfPresent<std::string>("message"), c.decodeIfPresent<AccountValues>("values")};
    }
};

// Reply to a settings command. The settings sit at the top level here, not under "values" as in
// the account reply, and the status text decides between success and failure.
struct CommandReply {
    static constexpr std::string_view codingTypeName = "Response";
    std::optional<std::string> status;
    std::optional<ReplyError> error;
    std::optional<AccountSettings> settings;
    static CommandReply decode(platform::Decoder& decoder) {
        auto c = decoder.container();
        return {c.decodeIfPresent<std::string>("status"), c.decodeIfPresent<ReplyError>("error"),
                c.decodeIfPresent<AccountSettings>("settings")};
    }
};

}  // namespace

platform::Error SettingsService::makeError(long code, std::string message) {
    return makeSDKError(typeName, code, std::move(message));
}

void SettingsService::start() {
    // The service must already be owned by a shared_ptr, otherwise weak_from_this is empty and the
    // queued refresh does nothing. The weak pointer also lets the service go away before the main
    // queue gets to this block.
    platform::DispatchQueue::main().async([weak = weak_from_this()] {
        if (auto self = weak.lock()) self->refreshSettings();
    });
}

void SettingsService::refreshSettings() {
    auto root = sdk.lock();
    // With no context or no session the refresh ends silently: no request is made and nothing is
    // printed.
    if (!root || !root->currentSession()) return;
    // No success callback is needed, since keep stores the record before onSuccess is tested. The
    // context is captured weakly so that a pending request does not keep it alive.
    fetchSettings(nullptr, nullptr, [weak = sdk](const platform::Error& error, bool) {
        platform::console::print(std::string(refreshFailedPrefix) + error.localizedDescription());
        // Just a 401 ends the session. A 500, or a 200 whose body cannot be decoded, is printed
        // and leaves the session in place.
        if (error.code() != unauthorizedStatus) return;
        if (auto root = weak.lock()) root->deleteSession();
    });
}

void SettingsService::sendRequest(platform::URL url, Request::APIVersion version, Request::SuccessCallback reply,
                                  Request::CancelledCallback onCancelled, Request::FailureCallback onFailure) const {
    auto request = Request::make(std::move(url), Request::Method::Get);
    request->requiresSession = true;
    request->includeSession = true;
    request->apiVersion = version;
    request->onSuccess = std::move(reply);
    request->onCancelled = std::move(onCancelled);
    // Copied, not moved, because the next line still needs the callback when send returns false.
    request->onFailure = onFailure;
    if (!send(request) && onFailure) onFailure(makeError(0, std::string(unableToCreateURLMessage)), false);
}

// Makes the record const before sharing it, so the service and the caller hold the same object and
// neither can alter it through this pointer. The record is returned even when the service is gone.
std::shared_ptr<const SettingsObject> SettingsService::keep(const std::weak_ptr<SettingsService>& weak,
                                                            std::shared_ptr<SettingsObject> record) {
    std::shared_ptr<const SettingsObject> kept = std::move(record);
    if (auto self = weak.lock()) self->settings = kept;
    return kept;
}

void SettingsService::fetchSettings(SettingsCallback onSuccess, Request::CancelledCallback onCancelled,
                                    Request::FailureCallback onFailure) {
    auto url = apiURL(accountPath);
    if (!url) {
        // The base URL is a build setting; should it form no URL, the caller
        // still hears back once.
        if (onFailure) onFailure(makeError(0, std::string(unableToCreateURLMessage)), false);
        return;
    }
    sendRequest(
        std::move(*url), Request::APIVersion::v3,
        [weak = weak_from_this(), onSuccess = std::move(onSuccess), onFailure](int status, const platform::Data& body) {
            auto result = parseAccountReply(status, body);
            // A reply that cannot be used goes to the same failure callback as a request that
            // failed, and the settings stored earlier stay as they were.
            if (!result) {
                if (onFailure) onFailure(result.error(), false);
                return;
            }
            auto kept = keep(weak, std::move(*result));
            if (onSuccess) onSuccess(std::move(kept));
        },
        std::move(onCancelled), onFailure);
}

// Sends the new value as a GET command and stores what the reply reports, not the value of
// enabled. If a passing reply carries no warning tone, the stored flag becomes empty although
// onSuccess still runs.
void SettingsService::setBeepTones(bool enabled, SuccessCallback onSuccess, Request::CancelledCallback onCancelled,
                                   Request::FailureCallback onFailure) {
    // The item is "settings[warning_tone]"; its brackets go percent-encoded,
    // since a URL does not allow them bare in a query (the backend decodes
    // both forms alike).
    std::string query(setCommandQuery);
    // The digits are the ones beepTonesFromWarningTone reads back: enabled goes out as 1 and
    // returns as "1", which gives true.
    query += enabled ? "&settings%5Bwarning_tone%5D=1" : "&settings%5Bwarning_tone%5D=0";
    auto url = apiURL(std::string(commandPath) + query);
    if (!url) {
        if (onFailure) onFailure(makeError(0, std::string(unableToCreateURLMessage)), false);
        return;
    }
    sendRequest(
        std::move(*url), Request::APIVersion::v1,
        [weak = weak_from_this(), onSuccess = std::move(onSuccess), onFailure](int, const platform::Data& body) {
            // The HTTP status is ignored here, since the "status" text in the body decides the
            // outcome.
            auto result = parseCommandReply(body);
            if (!result) {
                if (onFailure) onFailure(result.error(), false);
                return;
            }
            keep(weak, std::move(*result));
            if (onSuccess) onSuccess();
        },
        std::move(onCancelled), onFailure);
}

// Errors carry the HTTP status as their code, which refreshSettings relies on: a 500 reply gives
// code 500, and a 200 reply with an undecodable body gives code 200.
std::expected<std::shared_ptr<SettingsObject>, platform::Error> SettingsService::parseAccountReply(
    int status, const platform::Data& body) {
    if (status != 200) return std::unexpected(makeError(status, body::statusError(status)));
    auto decodedReply = decoded<AccountReply>(body);
    if (!decodedReply) {
        return std::unexpected(
            makeError(200, std::string(undecodableResponsePrefix) + decodedReply.error().localizedDescription()));
    }
    AccountReply& reply = *decodedReply;
    std::optional<std::string> warningTone;
    // A reply without "values" or "account_settings" is still a success; the tone stays absent and
    // the resulting flag is empty.
    if (reply.values && reply.values->accountSettings) warningTone = std::move(reply.values->accountSettings->warningTone);
    return std::make_shared<SettingsObject>(SettingsObject::beepTonesFromWarningTone(warningTone));
}

std::expected<std::shared_ptr<SettingsObject>, platform::Error> SettingsService::parseCommandReply(
    const platform::Data& body) {
    auto decodedReply = decoded<CommandReply>(body);
    if (!decodedReply) {
        return std::unexpected(
            makeError(0, std::string(undecodableResponsePrefix) + decodedReply.error().localizedDescription()));
    }
    CommandReply& reply = *decodedReply;
    // An absent status compares unequal to "pass", so it takes the failure path below.
    if (reply.status == "pass") {
        std::optional<std::string> warningTone;
        if (reply.settings) warningTone = std::move(reply.settings->warningTone);
        return std::make_shared<SettingsObject>(SettingsObject::beepTonesFromWarningTone(warningTone));
    }
    // The server's own message is preferred; an error object without a message falls through to
    // the general text.
    if (reply.error && reply.error->message) return std::unexpected(makeError(0, *reply.error->message));
    return std::unexpected(makeError(0, std::string(noStatusMessage)));
}

}  // namespace quorvo::sdk
