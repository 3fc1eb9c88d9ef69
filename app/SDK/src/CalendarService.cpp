/*
 * Sends the SDK's calendar requests and turns each reply into one of the caller's callbacks. A
 * public call gets a v3 request that needs a session from makeRequest, gives it a reply handler
 * and, where needed, a body, and passes it to dispatch, which adds the cancel and failure
 * callbacks and sends it. A null request means the failure has already been reported, so the call
 * just returns. The failure callback is copied into the reply handler before dispatch takes it,
 * because a failed send and a bad reply both report through it. Success and failure callbacks are
 * tested before use, so either may be empty.
 */
#include "QuorvoSDK/CalendarService.hpp"

#include <utility>

#include "JSONBody.hpp"
#include "QuorvoSDK/ApiError.hpp"
#include "QuorvoSDK/CalendarResponse.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/JSONSerialization.hpp"

namespace quorvo::sdk {
namespace {

// An empty callback drops the message, so the code that calls this helper does not have to test
// onFailure first.
void fail(const Request::FailureCallback& onFailure, std::string message) {
    if (onFailure) onFailure(ApiError::failure(std::move(message)), false);
}

/// A reply other than 200: its body as UTF-8 text is the message.
void failWithBody(const Request::FailureCallback& onFailure, const platform::Data& body) {
    // A body that is not valid UTF-8 gives an empty message, so the failure is still reported,
    // only without text.
    fail(onFailure, body.utf8String().value_or(std::string()));
}

std::string undecodable(const platform::Error& error) {
    return std::string(Service::undecodableResponsePrefix) + error.localizedDescription();
}

/// The two identifiers of the link reply: "calendar_auth_id" and the "id"
/// of the first element of "calendars". Nothing when any step fails.
std::optional<std::pair<std::string, std::string>> parseLinkReply(const platform::Data& body) {
    platform::JSONNode root;
    try {
        // A parse exception ends as the same nullopt as a missing key, so sendAuthCode has a
        // single link-failed message for all these cases.
        root = platform::JSONSerialization::jsonObject(body);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const auto* object = root.objectValue();
    if (!object || object->empty()) return std::nullopt;
    const auto* authId = object->find("calendar_auth_id");
    if (!authId || !authId->isString()) return std::nullopt;
    const auto* calendars = object->find("calendars");
    const auto* list = calendars ? calendars->arrayValue() : nullptr;
    if (!list || list->empty()) return std::nullopt;
    // Every element has to be an object although only the first is read: [{"id": "a"}, 5] is
    // rejected as a whole because of the 5.
    for (const auto& element : *list) {
        if (!element.isObject()) return std::nullopt;
    }
    const auto& first = *list->front().objectValue();
    if (first.empty()) return std::nullopt;
    const auto* calendarId = first.find("id");
    if (!calendarId || !calendarId->isString()) return std::nullopt;
    // Building the pair copies both strings out of root, which is destroyed when this function
    // returns.
    return std::pair{*authId->stringValue(), *calendarId->stringValue()};
}

}  // namespace

// Returns null only after onFailure has been told, so a caller must stop at null without reporting
// a second time.
std::shared_ptr<Request> CalendarService::makeRequest(const std::string& path, Request::Method method,
                                                      const Request::FailureCallback& onFailure) const {
    auto url = apiURL(path);
    if (!url) {
        fail(onFailure, std::string(unableToCreateURLMessage));
        return nullptr;
    }
    auto request = Request::make(std::move(*url), method);
    request->apiVersion = Request::APIVersion::v3;
    request->requiresSession = true;
    request->includeSession = true;
    return request;
}

// Comes last in every call: the body and onSuccess must already be set, since the request is sent
// from here.
void CalendarService::dispatch(const std::shared_ptr<Request>& request, Request::CancelledCallback onCancelled,
                               Request::FailureCallback onFailure) const {
    request->onCancelled = std::move(onCancelled);
    // Copied rather than moved, because the next line still needs the callback when send refuses
    // the request.
    request->onFailure = onFailure;
    if (!send(request)) fail(onFailure, std::string(unableToCreateURLMessage));
}

// Trades an authorisation code for the two identifiers that fetchEvents later takes as
// calendarAuthId and calendarId.
void CalendarService::sendAuthCode(const std::string& authCode, LinkSuccessCallback onSuccess,
                                   Request::CancelledCallback onCancelled, Request::FailureCallback onFailure) const {
    auto request = makeRequest(std::string(authCodePath), Request::Method::Post, onFailure);
    if (!request) return;
    auto text = body::jsonText({{"auth_code", authCode}, {"service", std::string(calendarService)}});
    // The code itself is checked as well as the JSON text, so bytes that are not UTF-8 are refused
    // even if jsonText produced a body.
    if (!text || !platform::Data::fromString(authCode).utf8String()) {
        return fail(onFailure, std::string(encodeFailedPrefix) + "the authorisation code is not UTF-8 text");
    }
    request->body = std::move(text);
    // onSuccess can be moved in because nothing below uses it, while onFailure is copied because
    // dispatch still needs it.
    request->onSuccess = [onSuccess = std::move(onSuccess), onFailure](int status, const platform::Data& body) {
        if (status != 200) return failWithBody(onFailure, body);
        auto ids = parseLinkReply(body);
        if (!ids) return fail(onFailure, std::string(linkFailedMessage));
        if (onSuccess) onSuccess(std::move(ids->first), std::move(ids->second));
    };
    dispatch(request, std::move(onCancelled), std::move(onFailure));
}

// A reply ends in exactly one outcome: 400 goes to onBadRequest, other codes than 200 and
// undecodable bodies to onFailure, an unsynced calendar to onNotSynced, and the rest to onSuccess.
void CalendarService::fetchEvents(const std::string& calendarAuthId, const std::string& calendarId,
                                  EventsSuccessCallback onSuccess, Request::CancelledCallback onCancelled,
                                  Request::FailureCallback onFailure, DoneCallback onBadRequest,
                                  DoneCallback onNotSynced) const {
    // The slash is added outside pathSegment, so it stays the separator between the two
    // identifiers.
    auto request = makeRequest(
        std::string(eventsPathPrefix) + pathSegment(calendarAuthId) + "/" + pathSegment(calendarId),
        Request::Method::Get, onFailure);
    if (!request) return;
    request->headers[std::string(asyncHeader)] = "true";
    request->onSuccess = [onSuccess = std::move(onSuccess), onFailure, onBadRequest = std::move(onBadRequest),
                          onNotSynced = std::move(onNotSynced)](int status, const platform::Data& body) {
        // Must come before the general test for 200, which would otherwise send a 400 to onFailure
        // with the body as its message.
        if (status == 400) {
            if (onBadRequest) onBadRequest();
            return;
        }
        if (status != 200) return failWithBody(onFailure, body);
        CalendarResponse reply;
        try {
            reply = platform::JSONDecoder{}.decode<CalendarResponse>(body);
        } catch (const platform::Error& error) {
            return fail(onFailure, undecodable(error));
        }
        // Tested before events is read. Without it, an unsynced reply that carries no events would
        // reach onSuccess as an empty list and look like a calendar without meetings.
        if (!reply.isSynced()) {
            // Still reading the calendar in the background: no events yet.
            if (onNotSynced) onNotSynced();
            return;
        }
        // A synced reply that lacks "meeting_events" counts as an empty list, not as a failure.
        if (onSuccess) onSuccess(std::move(reply.events).value_or(std::vector<CalendarEvent>{}));
    };
    dispatch(request, std::move(onCancelled), std::move(onFailure));
}

// Sends the meeting id, password, phone number and record flag of the event; its other fields are
// not sent, apart from the id in the path.
void CalendarService::updateEvent(const CalendarEvent& event, EventSuccessCallback onSuccess,
                                  Request::CancelledCallback onCancelled, Request::FailureCallback onFailure) const {
    // All three optionals are dereferenced below, so this guard has to stay ahead of them. It also
    // runs before makeRequest, so an incomplete event builds no request.
    if (!event.meetingId || !event.password || !event.phoneNumber) {
        return fail(onFailure, std::string(missingMeetingDetailsMessage));
    }
    auto request = makeRequest(std::string(eventPathPrefix) + pathSegment(event.id), Request::Method::Put, onFailure);
    if (!request) return;
    // The loop goes over pointers to the strings inside the optionals, which avoids copying them
    // for the check.
    for (const auto* text : {&*event.meetingId, &*event.password, &*event.phoneNumber}) {
        if (!platform::Data::fromString(*text).utf8String()) {
            return fail(onFailure, std::string(encodeFailedPrefix) + "the meeting details are not UTF-8 text");
        }
    }
    auto text = body::jsonText({{"meeting_id", *event.meetingId},
                                {"password", *event.password},
                                {"phone_number", *event.phoneNumber},
                                {"record", event.record}});
    if (!text) return fail(onFailure, std::string(encodeFailedPrefix) + "the meeting details do not encode");
    request->body = std::move(text);
    request->onSuccess = [onSuccess = std::move(onSuccess), onFailure](int status, const platform::Data& body) {
        if (status != 200) return failWithBody(onFailure, body);
        CalendarEvent updated;
        try {
            updated = platform::JSONDecoder{}.decode<CalendarEvent>(body);
        } catch (const platform::Error& error) {
            return fail(onFailure, undecodable(error));
        }
        // The caller receives the event decoded from the reply, not the one it passed in, so it
        // should replace its own copy with this one.
        if (onSuccess) onSuccess(std::move(updated));
    };
    dispatch(request, std::move(onCancelled), std::move(onFailure));
}

namespace {

/// 200 is success; the body is not read.
Request::SuccessCallback succeedOn200(CalendarService::DoneCallback onSuccess, Request::FailureCallback onFailure) {
    // Takes both callbacks by value and owns them in the returned handler, so they outlive the
    // call that created the request.
    return [onSuccess = std::move(onSuccess), onFailure = std::move(onFailure)](int status,
                                                                                const platform::Data& body) {
        if (status != 200) return failWithBody(onFailure, body);
        if (onSuccess) onSuccess();
    };
}

}  // namespace

// Only the event's id is used, so the meeting details that updateEvent insists on may be missing
// here.
void CalendarService::deleteEvent(const CalendarEvent& event, DoneCallback onSuccess,
                                  Request::CancelledCallback onCancelled, Request::FailureCallback onFailure) const {
    auto request =
        makeRequest(std::string(eventPathPrefix) + pathSegment(event.id), Request::Method::Delete, onFailure);
    if (!request) return;
    // onFailure is copied here and moved on the next line; in the opposite order the handler would
    // receive a moved-from callback.
    request->onSuccess = succeedOn200(std::move(onSuccess), onFailure);
    dispatch(request, std::move(onCancelled), std::move(onFailure));
}

// Posts without a body; as with deleteEvent, the status code alone decides success.
void CalendarService::logoutGoogle(DoneCallback onSuccess, Request::CancelledCallback onCancelled,
                                   Request::FailureCallback onFailure) const {
    auto request = makeRequest(std::string(logoutPath), Request::Method::Post, onFailure);
    if (!request) return;
    request->onSuccess = succeedOn200(std::move(onSuccess), onFailure);
    dispatch(request, std::move(onCancelled), std::move(onFailure));
}

}  // namespace quorvo::sdk
