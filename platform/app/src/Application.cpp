/*
 * Holds the application's state behind one mutex and turns life-cycle calls into notifications on
 * the default centre. Getters return copies made under the lock. Notifications, expiration
 * handlers, remote-control events and dialling happen after the lock is released, because the code
 * they reach may call back into this object and the mutex is not recursive. Opening a URL records
 * it, asks canOpenURL, dials if it is a phone URL and reports the answer on the main queue.
 */
#include "platform/app/Application.hpp"

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>

#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/core/SharedInstance.hpp"
#include "platform/system/Telephony.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/uikit/Responder.hpp"
#include "platform/uikit/WindowScene.hpp"

namespace platform::app {
namespace {

// A function-local static is built on first use, in a thread-safe way, so it does not depend on
// the order in which globals are initialised.
SharedInstance<Application>& instance() {
    static SharedInstance<Application> shared("platform.app.Application");
    return shared;
}

void post(std::string_view name) { NotificationCenter::defaultCenter()->post(std::string(name)); }

}  // namespace

std::shared_ptr<Application> Application::shared() {
    return instance().get([] { return std::make_shared<Application>(); });
}

ApplicationState Application::applicationState() const {
    std::lock_guard lock(mutex_);
    return state_;
}

void Application::setApplicationState(ApplicationState state) {
    std::lock_guard lock(mutex_);
    state_ = state;
}

// Identifiers count up from 1, so 0 stays free for invalidBackgroundTask. A task without a handler
// is stored as well and counts as running until it is ended.
BackgroundTaskIdentifier Application::beginBackgroundTask(std::function<void()> expirationHandler) {
    std::lock_guard lock(mutex_);
    const BackgroundTaskIdentifier identifier = nextTask_++;
    tasks_.emplace(identifier, std::move(expirationHandler));
    return identifier;
}

void Application::endBackgroundTask(BackgroundTaskIdentifier identifier) {
    std::lock_guard lock(mutex_);
    tasks_.erase(identifier);
}

std::vector<BackgroundTaskIdentifier> Application::backgroundTasks() const {
    std::lock_guard lock(mutex_);
    std::vector<BackgroundTaskIdentifier> running;
    // The map iterates by ascending identifier and identifiers only grow, which gives oldest first
    // without sorting.
    for (const auto& [identifier, handler] : tasks_) running.push_back(identifier);
    return running;
}

// Copies the handlers under the lock and calls them after it. A handler will usually call
// endBackgroundTask, which takes the same mutex and erases from the map being walked; calling it
// inside the loop would deadlock.
void Application::expireBackgroundTasks() {
    std::vector<std::function<void()>> handlers;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [identifier, handler] : tasks_) {
            // Tasks begun without a handler are skipped, since calling an empty std::function
            // throws.
            if (handler) handlers.push_back(handler);
        }
    }
    for (const auto& handler : handlers) handler();
}

// Observers of willEnterForeground find the state inactive, those of didBecomeActive find it
// active. Each state change must therefore come before its notification.
void Application::enterForeground() {
    setApplicationState(ApplicationState::inactive);
    post(willEnterForegroundNotification);
    setApplicationState(ApplicationState::active);
    post(didBecomeActiveNotification);
}

void Application::enterBackground() {
    setApplicationState(ApplicationState::background);
    post(didEnterBackgroundNotification);
}

void Application::terminate() {
    {
        std::lock_guard lock(mutex_);
        // The exchange returns the old flag: the first call gets false and goes on to post, later
        // ones get true and leave. The block ends before the post, so observers can use the
        // application.
        if (std::exchange(terminated_, true)) return;
    }
    post(willTerminateNotification);
}

void Application::beginReceivingRemoteControlEvents() {
    std::lock_guard lock(mutex_);
    ++remoteControlReceivers_;
}

void Application::endReceivingRemoteControlEvents() {
    std::lock_guard lock(mutex_);
    // Stops at zero, so an unmatched end is not carried over: after an extra end, the next begin
    // still brings the count to 1 and turns events on.
    if (remoteControlReceivers_ > 0) --remoteControlReceivers_;
}

bool Application::isReceivingRemoteControlEvents() const {
    std::lock_guard lock(mutex_);
    return remoteControlReceivers_ > 0;
}

// Needs both a positive count and a first responder. True means the event was handed over, not
// that the responder acted on it. The event lives on the stack, so its address is valid only
// during the call.
bool Application::sendRemoteControlEvent(int subtype) {
    auto* responder = ui::Responder::currentFirstResponder();
    if (!isReceivingRemoteControlEvents() || !responder) return false;
    ui::Event event;
    event.subtype = static_cast<ui::EventSubtype>(subtype);
    responder->remoteControlReceived(&event);
    return true;
}

namespace {

// Only the URL's side is lower-cased, so "TEL:" matches "tel", but the scheme argument itself must
// be given in lower case.
bool isScheme(const URL& url, std::string_view scheme) {
    const auto& written = url.scheme();
    if (!written || written->size() != scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        // The cast is needed because std::tolower is undefined for negative char values.
        if (std::tolower(static_cast<unsigned char>((*written)[i])) != scheme[i]) return false;
    }
    return true;
}

// "tel://+1555,,1#" and "tel:+1555": the text after the scheme, without
// the slashes, percent escapes decoded.
std::string dialString(const URL& url) {
    std::string_view rest = url.absoluteString();
    // For "tel:+1555" the colon is at 3, so 4 characters go. Without a colon, find gives npos,
    // adding 1 wraps to 0 and nothing is removed.
    rest.remove_prefix(std::min(rest.size(), rest.find(':') + 1));
    while (rest.starts_with('/')) rest.remove_prefix(1);
    std::string out;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        // An escape is decoded only when two hex digits follow, which also keeps std::stoi from
        // throwing: "%2B" becomes "+", while "%2" at the end or "%zz" is copied as written.
        if (rest[i] == '%' && i + 2 < rest.size() && std::isxdigit(static_cast<unsigned char>(rest[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(rest[i + 2]))) {
            out += static_cast<char>(std::stoi(std::string(rest.substr(i + 1, 2)), nullptr, 16));
            // Skips the two digits; the loop's own increment passes the percent sign.
            i += 2;
        } else {
            out += rest[i];
        }
    }
    return out;
}

}  // namespace

void Application::open(const URL& url, std::function<void(bool)> completion) {
    {
        std::lock_guard lock(mutex_);
        // Recorded before the check below, so openedURLs also lists URLs that were refused.
        opened_.push_back(url);
    }
    // The phone takes a dial URL whether or not the call then connects.
    const bool opened = canOpenURL(url);
    if (opened && isScheme(url, "tel")) system::Telephony::dial(dialString(url));
    if (completion) DispatchQueue::main().async([completion = std::move(completion), opened] { completion(opened); });
}

bool Application::canOpenURL(const URL& url) const {
    // Asked anew each time, so the answer for a phone URL follows the phone's current state.
    if (isScheme(url, "tel")) return system::Telephony::canPlaceCalls();
    return isScheme(url, "http") || isScheme(url, "https");
}

std::vector<URL> Application::openedURLs() const {
    std::lock_guard lock(mutex_);
    return opened_;
}

bool Application::isIdleTimerDisabled() const {
    std::lock_guard lock(mutex_);
    return idleTimerDisabled_;
}

void Application::setIdleTimerDisabled(bool disabled) {
    std::lock_guard lock(mutex_);
    idleTimerDisabled_ = disabled;
}

long Application::applicationIconBadgeNumber() const {
    std::lock_guard lock(mutex_);
    return badgeNumber_;
}

void Application::setApplicationIconBadgeNumber(long number) {
    std::lock_guard lock(mutex_);
    badgeNumber_ = number;
}

std::vector<ShortcutItem> Application::shortcutItems() const {
    std::lock_guard lock(mutex_);
    return shortcutItems_;
}

void Application::setShortcutItems(std::vector<ShortcutItem> items) {
    std::lock_guard lock(mutex_);
    shortcutItems_ = std::move(items);
}

int Application::statusBarStyle() const {
    std::lock_guard lock(mutex_);
    return statusBarStyle_;
}

void Application::setStatusBarStyle(int rawValue) {
    std::lock_guard lock(mutex_);
    statusBarStyle_ = rawValue;
}

std::vector<std::shared_ptr<ui::Scene>> Application::connectedScenes() const {
    std::lock_guard lock(mutex_);
    // Made under the lock and then kept, so all readers get the same default scene. Only an unset
    // value triggers this.
    if (!scenes_) scenes_ = std::vector<std::shared_ptr<ui::Scene>>{std::make_shared<ui::WindowScene>()};
    return *scenes_;
}

void Application::setConnectedScenes(std::vector<std::shared_ptr<ui::Scene>> scenes) {
    std::lock_guard lock(mutex_);
    // An empty list counts as set: the next read returns no scenes instead of making the default
    // one.
    scenes_ = std::move(scenes);
}

}  // namespace platform::app
