/*
 * Calls the recordings API: pages of calls, deleting, relabelling and sharing one call, and asking
 * for a dial-in number. Each operation builds a URL, makes a session request, sets its success,
 * cancel and failure handlers and sends it; a URL that cannot be built or a send that is refused
 * goes to the failure path. The page methods share fetchPage, which can also save the next cursor
 * in cursorStore_. Dial-in requests take their country and number from two replaceable providers.
 */
#include "QuorvoSDK/RecordingsService.hpp"

#include "QuorvoLocalization/Localization.hpp"

#include "JSONBody.hpp"
#include "QuorvoSDK/DidResponse.hpp"
#include "QuorvoSDK/SDKError.hpp"
#include "QuorvoSDK/ShareUrlResponse.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/StringExtensions.hpp"
#include "platform/foundation/URLComponents.hpp"
#include "platform/system/TelephonyNetworkInfo.hpp"

namespace quorvo::sdk {
namespace {

constexpr int statusOK = 200;

// Voice recordings have no path of their own here and share the general one with all.
std::string_view pathFor(RecordingType type) {
    switch (type) {
        case RecordingType::phoneRecording: return RecordingsService::phoneRecordingsPath;
        case RecordingType::event: return RecordingsService::meetingsPath;
        case RecordingType::voiceRecording:
        case RecordingType::all: break;
    }
    return RecordingsService::recordingsPath;
}

platform::Error error(std::string_view message, long code = 0) {
    return RecordingsService::makeError(code, std::string(message));
}

/// Calls `onFailure` (when set) with an error of this service.
void failRecordings(const Request::FailureCallback& onFailure, std::string_view message, long code = 0) {
    if (onFailure) onFailure(error(message, code), false);
}

/// A v3 request that requires and carries the session.
std::shared_ptr<Request> sessionRequest(platform::URL url, Request::Method method) {
    auto request = Request::make(std::move(url), method);
    request->apiVersion = Request::APIVersion::v3;
    request->requiresSession = true;
    request->includeSession = true;
    return request;
}

}  // namespace

// The store and both providers get working defaults here, and the setters restore them for an
// empty argument, so the other methods use them without a check.
RecordingsService::RecordingsService(std::weak_ptr<SDKContext> root)
    : Service(std::move(root)),
      cursorStore_(std::make_shared<InMemoryRecordingsCursorStore>()),
      selectedAccessNumber_([] { return std::shared_ptr<const AccessNumberObject>(); }),
      defaultRegionCode_(&RecordingsService::carrierRegionCode) {}

platform::Error RecordingsService::makeError(long code, std::string message) {
    return makeSDKError(typeName, code, std::move(message));
}

void RecordingsService::setCursorStore(std::shared_ptr<RecordingsCursorStore> store) {
    // Replacing the store does not reach requests already made: fetchPage gives each its own
    // shared_ptr to the store of that moment.
    cursorStore_ = store ? std::move(store) : std::make_shared<InMemoryRecordingsCursorStore>();
}

void RecordingsService::setSelectedAccessNumberProvider(SelectedAccessNumberProvider provider) {
    selectedAccessNumber_ =
        provider ? std::move(provider) : [] { return std::shared_ptr<const AccessNumberObject>(); };
}

void RecordingsService::setDefaultRegionCodeProvider(RegionCodeProvider provider) {
    defaultRegionCode_ = provider ? std::move(provider) : RegionCodeProvider(&RecordingsService::carrierRegionCode);
}

// Gives the carrier's country code in upper case, or "US" when there is no carrier, no code or the
// code is ZZ: "de" gives "DE" and "zz" gives "US".
std::string RecordingsService::carrierRegionCode() {
    auto carrier = platform::system::TelephonyNetworkInfo{}.subscriberCellularProvider();
    auto code = carrier ? carrier->isoCountryCode() : std::nullopt;
    if (!code) return "US";
    auto upper = platform::uppercased(*code);
    return upper == "ZZ" ? std::string("US") : upper;
}

// ---------------------------------------------------------------------------
// Paging

std::expected<platform::URL, platform::Error> RecordingsService::pagingURL(
    std::string_view path, const std::optional<std::string>& cursor) const {
    auto url = apiURL(path);
    if (!url) return std::unexpected(error(unableToCreateURLMessage));
    auto components = platform::URLComponents::make(*url, true);
    if (!components) return std::unexpected(error(unableToCreateURLComponentsMessage));
    std::vector<platform::URLQueryItem> items;
    if (cursor) items.push_back({std::string(cursorQueryItem), *cursor});
    components->setQueryItems(std::move(items));
    auto pageURL = components->url();
    if (!pageURL) return std::unexpected(error(unableToCreateURLComponentsMessage));
    return std::move(*pageURL);
}

// Requests one page and calls completion with the page, a cancellation or a failure. requireOK
// turns a status other than 200 into a failure that carries the status as its code; without it the
// body alone decides. storeCursor names the setter of the cursor store to call, or is null to
// leave the store as it is.
void RecordingsService::fetchPage(std::string_view path, const std::optional<std::string>& cursor, bool requireOK,
                                  void (RecordingsCursorStore::*storeCursor)(std::string),
                                  CallResponseCompletion completion) const {
    // Serves failures before the request exists. It refers to the parameter, so it must not be
    // called once completion is moved away below.
    auto complete = [&completion](NetworkResult<CallResponse> result) {
        if (completion) completion(std::move(result));
    };
    auto url = pagingURL(path, cursor);
    if (!url) return complete(NetworkResult<CallResponse>::failure(url.error(), false));
    auto request = sessionRequest(std::move(*url), Request::Method::Get);

    // The three handlers and the failed send all report to one completion, so it sits in a shared
    // holder that lives as long as one of them does.
    auto shared = std::make_shared<CallResponseCompletion>(std::move(completion));
    auto finish = [shared](NetworkResult<CallResponse> result) {
        if (*shared) (*shared)(std::move(result));
    };
    request->onSuccess = [finish, requireOK, storeCursor, store = cursorStore_](int status,
                                                                                const platform::Data& body) {
        if (requireOK && status != statusOK) {
            return finish(NetworkResult<CallResponse>::failure(error(categoryFetchFailedMessage, status), false));
        }
        CallResponse page;
        try {
            page = CallResponse::fromJSON(body.view());
        } catch (const std::exception&) {
            return finish(NetworkResult<CallResponse>::failure(error(undecodableMessage), false));
        }
        // Stored before completion runs, so a caller that asks for the next page from there finds
        // the new cursor. A page without a next cursor stores an empty text over the old one; a
        // failed page leaves the store as it was. It must also come before page is moved into the
        // result.
        if (storeCursor) ((*store).*storeCursor)(page.nextCursor.value_or(std::string()));
        finish(NetworkResult<CallResponse>::success(std::move(page)));
    };
    request->onCancelled = [finish] { finish(NetworkResult<CallResponse>::cancelled()); };
    request->onFailure = [finish](const platform::Error& failure, bool timedOut) {
        finish(NetworkResult<CallResponse>::failure(failure, timedOut));
    };
    if (!send(request)) finish(NetworkResult<CallResponse>::failure(error(unableToCreateURLMessage), false));
}

void RecordingsService::fetchCalls(RecordingType type, const std::optional<std::string>& cursor,
                                   CallResponseCompletion completion) const {
    fetchPage(pathFor(type), cursor, false, &RecordingsCursorStore::setNextCursorID, std::move(completion));
}

// Differs from fetchCalls in two ways besides the path: the status must be 200, and the cursor is
// saved through the setter for categories, apart from the one for the main lists.
void RecordingsService::fetchCategoryCalls(const std::string& listID, const std::optional<std::string>& cursor,
                                           CallResponseCompletion completion) const {
    fetchPage(std::string(categoryPathPrefix) + pathSegment(listID), cursor, true,
              &RecordingsCursorStore::setNextCursorIDByCategory, std::move(completion));
}

// Fetches one call through the paging path: the ID is passed as the cursor of the general list,
// and the first call of the page that comes back is the answer.
void RecordingsService::fetchCall(const std::string& callID, CallCompletion completion) const {
    // The page is asked for only to read its first call: its cursor is not
    // the next page of any list the user is paging.
    auto onPage = [completion = std::move(completion)](NetworkResult<CallResponse> result) {
        if (!completion) return;
        if (const auto* page = result.value()) {
            // front() needs a call to exist, so an empty page is reported like an undecodable
            // reply.
            if (page->calls.empty()) {
                return completion(NetworkResult<Call>::failure(error(undecodableMessage), false));
            }
            return completion(NetworkResult<Call>::success(page->calls.front()));
        }
        if (result.isCancelled()) return completion(NetworkResult<Call>::cancelled());
        // With success and cancellation ruled out the result is a failure, so its error is
        // dereferenced; the timeout flag is passed on with it.
        completion(NetworkResult<Call>::failure(*result.error(), result.timedOut()));
    };
    fetchPage(pathFor(RecordingType::all), callID, false, nullptr, std::move(onPage));
}

// ---------------------------------------------------------------------------
// One call

void RecordingsService::deleteCall(const Call& call, std::function<void()> onSuccess,
                                   Request::CancelledCallback onCancelled, Request::FailureCallback onFailure) const {
    auto url = apiURL(std::string(callPathPrefix) + pathSegment(call.id));
    if (!url) return failRecordings(onFailure, unableToCreateURLMessage);
    auto request = sessionRequest(std::move(*url), Request::Method::Delete);
    // onFailure is copied because the status check, the request and the failed send each need it;
    // onSuccess has one user and is moved. The methods below do the same.
    request->onSuccess = [onSuccess = std::move(onSuccess), onFailure](int status, const platform::Data&) {
        // A 404 is reported with the text "404 Error" and the error code 0, as the status is not
        // passed on as the code.
        if (status != statusOK) return failRecordings(onFailure, body::statusError(status));
        if (onSuccess) onSuccess();
    };
    request->onCancelled = std::move(onCancelled);
    request->onFailure = onFailure;
    if (!send(request)) failRecordings(onFailure, unableToCreateURLMessage);
}

void RecordingsService::updateLabel(const Call& call, const std::string& label, std::function<void(Call)> onSuccess,
                                    Request::CancelledCallback onCancelled,
                                    Request::FailureCallback onFailure) const {
    auto url = apiURL(std::string(callPathPrefix) + pathSegment(call.id) + "/label");
    if (!url) return failRecordings(onFailure, unableToCreateURLMessage);
    auto request = sessionRequest(std::move(*url), Request::Method::Put);
    request->body = body::jsonText({{"label", platform::JSONNode(label)}});
    // The caller gets this relabelled copy, as the body of the reply is ignored. It is made now
    // because the caller's object may be gone when the reply comes.
    Call relabelled = call;
    relabelled.label = label;
    request->onSuccess = [relabelled = std::move(relabelled), onSuccess = std::move(onSuccess), onFailure](
                             int status, const platform::Data&) {
        if (status != statusOK) return failRecordings(onFailure, body::statusError(status));
        if (onSuccess) onSuccess(relabelled);
    };
    request->onCancelled = std::move(onCancelled);
    request->onFailure = onFailure;
    if (!send(request)) failRecordings(onFailure, unableToCreateURLMessage);
}

void RecordingsService::fetchShareURL(const Call& call, std::function<void(platform::URL)> onSuccess,
                                      Request::CancelledCallback onCancelled,
                                      Request::FailureCallback onFailure) const {
    auto url = apiURL(std::string(callPathPrefix) + pathSegment(call.id) + "/share");
    // A URL that cannot be built and a refused send both give the message about the share URL
    // here, not the general one.
    if (!url) return failRecordings(onFailure, noShareURLMessage);
    auto request = sessionRequest(std::move(*url), Request::Method::Get);
    // The status is not looked at: a body that decodes as ShareUrlResponse is the success, and
    // another is the failure.
    request->onSuccess = [onSuccess = std::move(onSuccess), onFailure](int, const platform::Data& body) {
        std::optional<ShareUrlResponse> reply;
        try {
            reply = platform::JSONDecoder{}.decode<ShareUrlResponse>(body);
        } catch (const std::exception&) {
            return failRecordings(onFailure, undecodableMessage);
        }
        if (onSuccess) onSuccess(std::move(reply->url));
    };
    request->onCancelled = std::move(onCancelled);
    request->onFailure = onFailure;
    if (!send(request)) failRecordings(onFailure, noShareURLMessage);
}

// ---------------------------------------------------------------------------
// Dial-in

std::string RecordingsService::dialInBody(const std::string& destinationPhone) const {
    // Each part falls back by itself: a selected number without a country code takes the region
    // from the provider yet keeps its phone number, and one without a phone number sends did as
    // null. With country code "gb" and no phone number, country_code is "GB" and did is null.
    auto selected = selectedAccessNumber_();
    std::string countryCode = selected && selected->countryCode ? platform::uppercased(*selected->countryCode)
                                                                : defaultRegionCode_();
    platform::JSONNode did = selected && selected->phoneNumber ? platform::JSONNode(*selected->phoneNumber)
                                                               : platform::JSONNode();
    platform::JSONObject members;
    members.set("dest_phone", platform::JSONNode(destinationPhone));
    members.set("country_code", platform::JSONNode(std::move(countryCode)));
    members.set("did", std::move(did));
    // Members that cannot be serialised give an empty object, so the request still has a body.
    return body::jsonText(std::move(members)).value_or("{}");
}

// Sends dialInBody() and sorts the reply by status: notAcceptableStatus goes to onNotAcceptable
// alone, another status than 200 fails with the localised invalid number message, and a 200 must
// carry a decodable DidResponse, whose did goes to onSuccess.
void RecordingsService::requestDialInNumber(const std::string& destinationPhone,
                                            std::function<void(std::string)> onSuccess,
                                            Request::CancelledCallback onCancelled, Request::FailureCallback onFailure,
                                            std::function<void()> onNotAcceptable) const {
    auto url = apiURL(dialInPath);
    if (!url) return failRecordings(onFailure, unableToCreateURLMessage);
    auto request = sessionRequest(std::move(*url), Request::Method::Put);
    request->body = dialInBody(destinationPhone);
    // The message is localised when the request is made, so a language change before the reply
    // does not affect it.
    request->onSuccess = [onSuccess = std::move(onSuccess), onFailure, onNotAcceptable = std::move(onNotAcceptable),
                          invalidNumber = quorvo::ui::localize(invalidNumberKey)](
                             int status, const platform::Data& body) {
        // Must come before the test for 200, which would turn this status into an ordinary
        // failure.
        if (status == notAcceptableStatus) {
            if (onNotAcceptable) onNotAcceptable();
            return;
        }
        if (status != statusOK) return failRecordings(onFailure, invalidNumber);
        std::optional<DidResponse> reply;
        try {
            reply = platform::JSONDecoder{}.decode<DidResponse>(body);
        } catch (const std::exception&) {
            return failRecordings(onFailure, undecodableMessage);
        }
        if (onSuccess) onSuccess(std::move(reply->did));
    };
    request->onCancelled = std::move(onCancelled);
    request->onFailure = onFailure;
    if (!send(request)) failRecordings(onFailure, unableToCreateURLMessage);
}

}  // namespace quorvo::sdk
