/*
 * Links the app to a user's Google calendar: it signs in through GIDSignIn, trades the server auth
 * code for an id and name kept in the keychain, and reads and edits events through the SDK's
 * calendar service. Sign-in outcomes travel through googleSession, event lists through
 * calendarEvents, which replays its latest list to late subscribers. Service callbacks hold the
 * manager weakly, and those that store the link or touch the event list first check that the
 * generation they began with is still current. Edits rewrite the cached list and publish it again
 * without a new fetch.
 */
#include "QuorvoCalendar/CalendarManager.hpp"

#include <algorithm>

#include "QuorvoSDK/ApiError.hpp"
#include "QuorvoSDK/CalendarService.hpp"
#include "QuorvoSDK/KeychainWrapper.hpp"
#include "QuorvoSDK/Notifications.hpp"
#include "QuorvoSDK/QuorvoSDK.hpp"
#include "QuorvoUI/Delay.hpp"
#include "platform/core/Console.hpp"
#include "platform/core/SharedInstance.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/uikit/ViewController.hpp"
#include "platform/uikit/Window.hpp"

namespace quorvo::calendar {
namespace {

namespace rx = platform::rx;
namespace svc = platform::services;
using sdk::CalendarEvent;

// A function-local static is built on the first call, and the language guarantees that this
// happens once even when threads race for it.
platform::SharedInstance<CalendarManager>& instance() {
    static platform::SharedInstance<CalendarManager> shared("quorvo.CalendarManager");
    return shared;
}

std::exception_ptr failure(std::string_view message) {
    return std::make_exception_ptr(sdk::ApiError::failure(std::string(message)));
}

std::exception_ptr asPointer(const platform::Error& error) { return std::make_exception_ptr(error); }

std::shared_ptr<sdk::CalendarService> service() { return sdk::QuorvoSDK::shared()->calendar; }

std::optional<std::string> readItem(std::string_view key) {
    auto data = sdk::KeychainWrapper::data(key);
    if (!data) return std::nullopt;
    return data->utf8String();
}

void writeItem(std::string_view key, const std::optional<std::string>& value) {
    // A null value leaves the stored item as it is instead of erasing it; erasing is done by
    // logout().
    if (!value) return;
    sdk::KeychainWrapper::set(platform::Data::fromString(*value), key);
}

/// A completion sequence over a request with success, cancel and failure.
template <class Start>
rx::Completable request(Start start) {
    // The request starts when someone subscribes, not when this function returns.
    return rx::Completable::create([start](const rx::CompletableObserver& observer) {
        start([observer] { observer.completed(); }, [observer] { observer.error(failure(CalendarManager::cancelledMessage)); },
              [observer](const platform::Error& error, bool) { observer.error(asPointer(error)); });
        // The disposable is empty, so disposing of the subscription does not stop a request
        // already under way.
        return rx::Disposable();
    });
}

}  // namespace

std::shared_ptr<CalendarManager> CalendarManager::shared() {
    // Setup is a second step after construction because weak_from_this() and shared_from_this()
    // need a shared_ptr that already owns the object. In the constructor the first would be empty
    // and the second would throw.
    return instance().get([] { return std::make_shared<CalendarManager>(); },
                          [](CalendarManager& manager) {
                              svc::GIDSignIn::sharedInstance().delegate = manager.weak_from_this();
                              manager.observeSession();
                          });
}

void CalendarManager::observeSession() {
    std::weak_ptr<CalendarManager> weak = weak_from_this();
    platform::NotificationCenter::defaultCenter()->addObserver(
        shared_from_this(), std::string(sdk::NotificationSessionDeleted), nullptr,
        [weak](const platform::Notification&) {
            if (auto self = weak.lock()) self->forgetUser();
        });
}

// Runs when the session is deleted. A fetch begun at generation 3 finds 4 here when it returns, so
// isCurrent() refuses its result.
void CalendarManager::forgetUser() {
    // Outcomes of requests begun for the user who left are dropped.
    ++generation_;
    logout();
    // The old subject still buffers the last user's list and would replay it to the next
    // subscriber. Whoever is subscribed to the old subject is not carried over and has to
    // subscribe again.
    calendarEvents = rx::ReplaySubject<std::vector<CalendarEvent>>::create(1);
}

// Also false when the manager no longer exists, so a callback needs just this one test before it
// locks the pointer and acts.
bool CalendarManager::isCurrent(std::uint64_t generation, const std::weak_ptr<CalendarManager>& weak) {
    auto self = weak.lock();
    return self && self->generation_ == generation;
}

CalendarManager::CalendarManager() = default;
CalendarManager::~CalendarManager() = default;

std::optional<std::string> CalendarManager::calendarAuthId() const { return readItem(calendarAuthIdKey); }
void CalendarManager::setCalendarAuthId(const std::optional<std::string>& value) { writeItem(calendarAuthIdKey, value); }
std::optional<std::string> CalendarManager::calendarName() const { return readItem(calendarNameKey); }
void CalendarManager::setCalendarName(const std::optional<std::string>& value) { writeItem(calendarNameKey, value); }

void CalendarManager::preparePresenter() {
    auto* window = platform::ui::Window::keyWindow();
    auto root = window ? window->rootViewController() : nullptr;
    // The sheet goes over whatever the root already presents (the calendar
    // opened from the main screen is such a presentation).
    while (root && root->presentedViewController()) root = root->presentedViewController();
    // Without a key window or a root controller this stores null, replacing the presenter of an
    // earlier call.
    svc::GIDSignIn::sharedInstance().presentingViewController = root;
}

// True only when the three scopes were all granted: a user who allowed the calendar but declined
// the email scope counts as not signed in. As a side effect it also refreshes the presenting
// controller.
bool CalendarManager::isSignedIn() {
    preparePresenter();
    auto user = svc::GIDSignIn::sharedInstance().currentUser();
    if (!user) return false;
    const auto& granted = user->grantedScopes;
    auto has = [&granted](std::string_view scope) {
        return std::find(granted.begin(), granted.end(), scope) != granted.end();
    };
    return has(calendarScope) && has(calendarEventScope) && has(emailScope);
}

rx::Completable CalendarManager::configureSignIn() {
    auto& client = svc::GIDSignIn::sharedInstance();
    for (auto scope : {calendarScope, calendarEventScope, emailScope}) client.scopes.emplace_back(scope);
    // A subject that has ended with an error passes on nothing more, so every attempt gets a new
    // one. It has to be in place before signIn(), or the outcome could go to the old subject.
    googleSession = rx::PublishSubject<GoogleSession>();
    preparePresenter();
    client.signIn();
    std::weak_ptr<CalendarManager> weak = weak_from_this();
    // The subject is looked up at subscription, and a PublishSubject does not replay values. The
    // caller should therefore subscribe at once, since a loggedIn sent earlier would not be seen.
    return rx::Completable::create([weak](const rx::CompletableObserver& observer) {
        auto self = weak.lock();
        if (!self) return rx::Disposable();
        return self->googleSession.asObservable().subscribe(
            [observer](const GoogleSession& session) {
                if (session == GoogleSession::loggedIn) {
                    observer.completed();
                } else {
                    observer.error(failure(loggedOutMessage));
                }
            },
            [observer](std::exception_ptr error) { observer.error(std::move(error)); });
    });
}

// Clears the cached list, the stored link and the provider's grant, but leaves generation_ and
// calendarEvents alone; forgetUser() takes care of those two.
void CalendarManager::logout() {
    lastEvents.reset();
    sdk::KeychainWrapper::remove(calendarAuthIdKey);
    sdk::KeychainWrapper::remove(calendarNameKey);
    // The provider's grant is a keychain item of the app like the others:
    // its copy leaves the keychain mirror too, or the next launch would
    // restore the sign-in.
    sdk::KeychainWrapper::remove(svc::GIDSignIn::keychainItem);
    // The provider reports back through didDisconnect(), which sends loggedOut to googleSession.
    svc::GIDSignIn::sharedInstance().disconnect();
}

void CalendarManager::publish(std::vector<CalendarEvent> events) {
    // The cache is set before the list is sent out, so an edit that a subscriber makes in response
    // works on this list and not on the one before.
    lastEvents = events;
    calendarEvents.onNext(events);
}

void CalendarManager::fetchEvents() {
    const auto authId = calendarAuthId();
    const auto name = calendarName();
    // Both items are needed for a fetch. If either is missing, subscribers get an error and the
    // service is not called.
    if (!authId || !name) {
        calendarEvents.onError(failure(noCalendarIdMessage));
        return;
    }
    std::weak_ptr<CalendarManager> weak = weak_from_this();
    const auto generation = generation_;
    service()->fetchEvents(
        *authId, *name,
        [weak, generation](std::vector<CalendarEvent> events) {
            if (isCurrent(generation, weak)) weak.lock()->publish(std::move(events));
        },
        [weak, generation] {
            if (isCurrent(generation, weak)) weak.lock()->calendarEvents.onError(failure(cancelledMessage));
        },
        [weak, generation](const platform::Error& error, bool) {
            if (isCurrent(generation, weak)) weak.lock()->calendarEvents.onError(asPointer(error));
        },
        [weak, generation] {
            // An expired token is announced as an app-wide notification, and calendarEvents
            // receives neither a list nor an error for this fetch.
            if (isCurrent(generation, weak)) {
                platform::NotificationCenter::defaultCenter()->post(std::string(logoutOnTokenExpiredNotification));
            }
        },
        [] {
            // Not synced yet: nothing to publish; the sync push brings the next fetch.
        });
}

rx::Single<CalendarEvent> CalendarManager::updateEvent(const CalendarEvent& event) {
    std::weak_ptr<CalendarManager> weak = weak_from_this();
    // The generation is taken when the Single is built, not when it is subscribed to. If the user
    // leaves in between, the request is still sent but the cached list is not touched.
    return rx::Single<CalendarEvent>::create([weak, event, generation = generation_](
                                                 const rx::SingleObserver<CalendarEvent>& observer) {
        service()->updateEvent(
            event,
            [weak, event, observer, generation](CalendarEvent reply) {
                // The observer gets the service's reply, while the cached list takes the event as
                // it was sent. Success is reported even if the generation has moved on.
                observer.success(reply);
                if (isCurrent(generation, weak)) weak.lock()->replaceEvent(event);
            },
            [observer] { observer.failure(failure(cancelledMessage)); },
            [observer](const platform::Error& error, bool) { observer.failure(asPointer(error)); });
        return rx::Disposable();
    });
}

rx::Completable CalendarManager::deleteEvent(const CalendarEvent& event) {
    std::weak_ptr<CalendarManager> weak = weak_from_this();
    return rx::Completable::create([weak, event, generation = generation_](const rx::CompletableObserver& observer) {
        service()->deleteEvent(
            event,
            [weak, event, observer, generation] {
                // The deletion is reported as complete before the list is republished, and also
                // when the generation check then skips the list.
                observer.completed();
                if (isCurrent(generation, weak)) weak.lock()->removeEvent(event);
            },
            [observer] { observer.error(failure(cancelledMessage)); },
            [observer](const platform::Error& error, bool) { observer.error(asPointer(error)); });
        return rx::Disposable();
    });
}

// Tells the service alone. The keychain items and the provider's grant on the device stay until
// logout() is called.
rx::Completable CalendarManager::logoutGoogle() {
    return request([](auto done, auto cancelled, auto failed) {
        service()->logoutGoogle(std::move(done), std::move(cancelled), std::move(failed));
    });
}

// Second half of the sign-in: didSignIn() passes the code here, and the result goes to
// googleSession, where the sequence from configureSignIn() is listening.
void CalendarManager::exchangeServerAuthCode(const std::optional<std::string>& code) {
    if (!code) {
        googleSession.onError(failure(noAuthCodeMessage));
        return;
    }
    std::weak_ptr<CalendarManager> weak = weak_from_this();
    const auto generation = generation_;
    service()->sendAuthCode(
        *code,
        [weak, generation](std::string authId, std::string calendarId) {
            // A link made for a user who has left is not kept for the next.
            if (!isCurrent(generation, weak)) return;
            auto self = weak.lock();
            self->setCalendarAuthId(authId);
            self->setCalendarName(calendarId);
            // The link is stored before loggedIn is sent, so a subscriber that fetches on that
            // signal finds both items. The manager is locked again because it may be released
            // during the wait.
            ui::delay(signedInDelay, [weak] {
                if (auto self = weak.lock()) self->googleSession.onNext(GoogleSession::loggedIn);
            });
        },
        [weak] {
            if (auto self = weak.lock()) self->googleSession.onError(failure(unknownErrorMessage));
        },
        [weak](const platform::Error& error, bool) {
            if (auto self = weak.lock()) self->googleSession.onError(asPointer(error));
        });
}

void CalendarManager::replaceEvent(const CalendarEvent& event) {
    // With no list fetched yet there is nothing to edit, and nothing is published.
    if (!lastEvents) return;
    auto events = *lastEvents;
    for (auto& e : events) {
        // Matching is by id. An event whose id is not in the list changes nothing, but the list is
        // still published again.
        if (e.id == event.id) e = event;
    }
    // Subscribers of the old subject do not receive the edited list; it reaches those who
    // subscribe to calendarEvents afterwards, as CalendarViewController arranges in
    // viewWillAppear().
    calendarEvents = rx::ReplaySubject<std::vector<CalendarEvent>>::create(1);
    publish(std::move(events));
}

void CalendarManager::removeEvent(const CalendarEvent& event) {
    if (!lastEvents) return;
    auto events = *lastEvents;
    std::erase_if(events, [&event](const CalendarEvent& e) { return e.id == event.id; });
    calendarEvents = rx::ReplaySubject<std::vector<CalendarEvent>>::create(1);
    publish(std::move(events));
}

void CalendarManager::didSignIn(std::shared_ptr<svc::GIDGoogleUser> user, std::optional<platform::Error> error) {
    if (error) {
        googleSession.onError(asPointer(*error));
        platform::console::print(error->code() == static_cast<long>(svc::SignInErrorCode::hasNoAuthInKeychain)
                                     ? std::string("The user has not signed in before or they have since signed out.")
                                     : error->localizedDescription());
        return;
    }
    // A missing user is treated like a missing code: exchangeServerAuthCode() turns the nullopt
    // into an error on googleSession.
    exchangeServerAuthCode(user ? user->serverAuthCode : std::nullopt);
}

// The provider's error is ignored, so a failed disconnect also counts as logged out. A waiting
// configureSignIn() sequence then fails with loggedOutMessage.
void CalendarManager::didDisconnect(std::shared_ptr<svc::GIDGoogleUser>, std::optional<platform::Error>) {
    googleSession.onNext(GoogleSession::loggedOut);
}

}  // namespace quorvo::calendar
