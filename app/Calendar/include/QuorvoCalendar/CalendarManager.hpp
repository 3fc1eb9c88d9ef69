#pragma once
// The one object through which the app reaches the user's meeting calendar.
// It drives the calendar provider's sign-in client (its delegate from
// construction on), hands the provider's server code to the app API and
// keeps the two identifiers the app API answers in the keychain
// ("kCalendarAuthId", "kCalendarNameKey"), fetches the meetings and
// publishes them on `calendarEvents`, and sends a meeting's changes back
// while keeping its in-memory list in step.
//
// `calendarEvents` replays the latest list (or the error of the last failed
// fetch) to each new subscriber; an error ends it, and `replaceEvent` /
// `removeEvent` install a fresh one, so screens subscribe anew each time
// they show. `googleSession` does not replay: subscribe to `configureSignIn`
// at once. Every request ends in exactly one outcome; a fetch the app API
// answers before its calendar is read ends in none on `calendarEvents`
// ("not synced yet": the push "calendar_events_synced" brings the next
// fetch). Errors the manager makes are `ApiError` failures. Main thread
// only; outcomes of requests hold the manager weakly.
//
// The calendar link is the signed-in user's: when the app's session ends
// the shared manager forgets it as `logout` does and starts a fresh
// `calendarEvents`, and the outcomes of requests begun before are dropped,
// so nothing of one user's calendar reaches the next.
//
//   auto manager = CalendarManager::shared();
//   manager->configureSignIn().subscribe([] { /* signed in */ }, [](auto e) { ... });
//   manager->fetchEvents();
//   manager->calendarEvents.asObservable().subscribe([](const auto& events) { ... });
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "QuorvoSDK/CalendarEvent.hpp"
#include "platform/rx/Completable.hpp"
#include "platform/rx/PublishSubject.hpp"
#include "platform/rx/ReplaySubject.hpp"
#include "platform/rx/Single.hpp"
#include "platform/services/GoogleSignIn.hpp"

namespace quorvo::calendar {

class CalendarManager : public platform::services::GIDSignInDelegate,
                        public std::enable_shared_from_this<CalendarManager> {
public:
    enum class GoogleSession { loggedIn, loggedOut };

    static constexpr std::string_view calendarScope = "https://www.googleapis.com/auth/calendar.readonly";
    static constexpr std::string_view calendarEventScope = "https://www.googleapis.com/auth/calendar.events.readonly";
    static constexpr std::string_view emailScope = "https://www.googleapis.com/auth/userinfo.email";
    static constexpr std::string_view calendarAuthIdKey = "kCalendarAuthId";
    static constexpr std::string_view calendarNameKey = "kCalendarNameKey";
    /// Posted on the default centre when the app API refuses the stored
    /// calendar authorisation (status 400).
    static constexpr std::string_view logoutOnTokenExpiredNotification = "logoutOnTokenExpired";
    /// The delay between a successful code exchange and `loggedIn`.
    static constexpr double signedInDelay = 0.15;

    static constexpr std::string_view loggedOutMessage = "Logged out";
    static constexpr std::string_view cancelledMessage = "Cancelled";
    static constexpr std::string_view noCalendarIdMessage = "No stored CalendarID";
    static constexpr std::string_view noAuthCodeMessage = "Server authCode is not available";
    static constexpr std::string_view unknownErrorMessage = "unknown error";

    /// The instance of the run (made on first use; it becomes the sign-in
    /// client's delegate).
    static std::shared_ptr<CalendarManager> shared();
    CalendarManager();
    ~CalendarManager() override;

    platform::rx::ReplaySubject<std::vector<sdk::CalendarEvent>> calendarEvents =
        platform::rx::ReplaySubject<std::vector<sdk::CalendarEvent>>::create(1);
    std::optional<std::vector<sdk::CalendarEvent>> lastEvents;
    platform::rx::PublishSubject<GoogleSession> googleSession;

    /// Keychain items; writing nothing leaves the item as it is.
    std::optional<std::string> calendarAuthId() const;
    void setCalendarAuthId(const std::optional<std::string>& value);
    std::optional<std::string> calendarName() const;
    void setCalendarName(const std::optional<std::string>& value);

    /// True when the client's current user granted all three scopes.
    virtual bool isSignedIn();
    /// Appends the three scopes, installs a new `googleSession`, starts the
    /// interactive sign-in; the sequence completes on `loggedIn`, fails on
    /// `loggedOut` ("Logged out") or an error.
    virtual platform::rx::Completable configureSignIn();
    /// Forgets the list and the two identifiers, then disconnects the client.
    virtual void logout();
    virtual void fetchEvents();
    /// Saves the event's dial-in details and record switch; on success the
    /// cached copy becomes the event as sent.
    virtual platform::rx::Single<sdk::CalendarEvent> updateEvent(const sdk::CalendarEvent& event);
    virtual platform::rx::Completable deleteEvent(const sdk::CalendarEvent& event);
    /// Signs the account out of the provider at the app API.
    virtual platform::rx::Completable logoutGoogle();
    virtual void exchangeServerAuthCode(const std::optional<std::string>& code);
    virtual void replaceEvent(const sdk::CalendarEvent& event);
    virtual void removeEvent(const sdk::CalendarEvent& event);

    void didSignIn(std::shared_ptr<platform::services::GIDGoogleUser> user,
                   std::optional<platform::Error> error) override;
    void didDisconnect(std::shared_ptr<platform::services::GIDGoogleUser> user,
                       std::optional<platform::Error> error) override;

    /// The end of the app's session: `logout`, a fresh `calendarEvents`,
    /// and every outcome begun before dropped.
    void forgetUser();

private:
    void observeSession();
    /// Whether the manager is alive and no user left since `generation`.
    static bool isCurrent(std::uint64_t generation, const std::weak_ptr<CalendarManager>& weak);
    void preparePresenter();
    void publish(std::vector<sdk::CalendarEvent> events);

    std::uint64_t generation_ = 0;
};

}  // namespace quorvo::calendar
