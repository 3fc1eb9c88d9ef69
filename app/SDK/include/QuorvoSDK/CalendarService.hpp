#pragma once
// The app API of the meeting calendar. After the user signs in to the
// calendar provider, `sendAuthCode` hands the sign-in's server code to the
// backend, which links the calendar and answers two identifiers; with them
// `fetchEvents` reads the meetings the backend found. `updateEvent` saves
// the meeting details of one event, `deleteEvent` removes one, and
// `logoutGoogle` signs the account out of the provider.
//
// Every request uses API version v3 and needs a session (token as the query
// item "token"). Errors this service makes are `ApiError::failure` values
// (timed-out flag false). Every operation ends in exactly one of its
// callbacks, on the main queue; a problem found before anything is sent is
// reported to the failure callback before the operation returns.
//
// Identifiers from the backend or the caller become single path segments
// (percent-encoded), so an id holding "/", "?" or ".." cannot reach another
// endpoint.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "QuorvoSDK/CalendarEvent.hpp"
#include "QuorvoSDK/Request.hpp"
#include "QuorvoSDK/Service.hpp"

namespace quorvo::sdk {

class CalendarService : public Service {
public:
    static constexpr std::string_view authCodePath = "/v3/calendar/oauth";
    static constexpr std::string_view eventsPathPrefix = "/v3/calendar/";
    static constexpr std::string_view eventPathPrefix = "/v3/calendar/event/";
    static constexpr std::string_view logoutPath = "/v3/calendar/google/logout";
    static constexpr std::string_view asyncHeader = "Calendar-async";
    static constexpr std::string_view calendarService = "google";

    /// The link reply was not JSON or lacked an identifier.
    static constexpr std::string_view linkFailedMessage = "Can't fetch calendar info from backend ";
    /// `updateEvent` was given an event without one of its meeting details.
    static constexpr std::string_view missingMeetingDetailsMessage =
        "The event needs a meeting id, a password and a phone number";
    static constexpr std::string_view encodeFailedPrefix = "Failed to encode body: ";

    using LinkSuccessCallback = std::function<void(std::string calendarAuthId, std::string calendarId)>;
    using EventsSuccessCallback = std::function<void(std::vector<CalendarEvent>)>;
    using EventSuccessCallback = std::function<void(CalendarEvent)>;
    using DoneCallback = std::function<void()>;

    CalendarService() = default;
    explicit CalendarService(std::weak_ptr<SDKContext> root) : Service(std::move(root)) {}

    /// POST "/v3/calendar/oauth" {"auth_code", "service":"google"}; success
    /// receives "calendar_auth_id" and the first calendar's "id".
    void sendAuthCode(const std::string& authCode, LinkSuccessCallback onSuccess,
                      Request::CancelledCallback onCancelled, Request::FailureCallback onFailure) const;

    /// GET "/v3/calendar/<auth id>/<calendar id>" with "Calendar-async: true".
    /// A 400 reply (the provider's sign-in expired) calls only `onBadRequest`.
    /// A reply without a sync time says the backend is still reading the
    /// calendar in the background: it ends in `onNotSynced` alone, and the
    /// events come with the "calendar_events_synced" push and the next fetch.
    void fetchEvents(const std::string& calendarAuthId, const std::string& calendarId,
                     EventsSuccessCallback onSuccess, Request::CancelledCallback onCancelled,
                     Request::FailureCallback onFailure, DoneCallback onBadRequest, DoneCallback onNotSynced) const;

    /// PUT "/v3/calendar/event/<id>" {"meeting_id", "password",
    /// "phone_number", "record"}; success receives the event of the reply.
    /// An event without meeting id, password or phone number is refused
    /// with `missingMeetingDetailsMessage` and nothing is sent (empty texts
    /// count as present).
    void updateEvent(const CalendarEvent& event, EventSuccessCallback onSuccess, Request::CancelledCallback onCancelled,
                     Request::FailureCallback onFailure) const;

    /// DELETE "/v3/calendar/event/<id>"; success on 200, body not read.
    void deleteEvent(const CalendarEvent& event, DoneCallback onSuccess, Request::CancelledCallback onCancelled,
                     Request::FailureCallback onFailure) const;

    /// POST "/v3/calendar/google/logout"; success on 200, body not read.
    void logoutGoogle(DoneCallback onSuccess, Request::CancelledCallback onCancelled,
                      Request::FailureCallback onFailure) const;

private:
    /// A v3 request with the session required and included, or nothing (the
    /// failure already reported) when the URL cannot be made.
    std::shared_ptr<Request> makeRequest(const std::string& path, Request::Method method,
                                         const Request::FailureCallback& onFailure) const;
    /// Installs the caller's cancel and failure callbacks and sends.
    void dispatch(const std::shared_ptr<Request>& request, Request::CancelledCallback onCancelled,
                  Request::FailureCallback onFailure) const;
};

}  // namespace quorvo::sdk
