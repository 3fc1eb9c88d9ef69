// The live and test values of the platform adapters.
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Nimbl/BackgroundChecker.hpp"
#include "Nimbl/BackgroundTaskScheduler.hpp"
#include "Nimbl/NimblURLSession.hpp"
#include "Nimbl/SessionListener.hpp"
#include "platform/app/Application.hpp"
#include "platform/concurrency/Thread.hpp"

namespace nimbl {

// The state is read on the main thread while the caller waits for the answer. Calling this while
// holding a lock that the main thread needs would therefore deadlock.
BackgroundChecker BackgroundChecker::live() {
    return BackgroundChecker{[] {
        return platform::performOnMainSync([] {
            return platform::app::Application::shared()->applicationState() ==
                   platform::app::ApplicationState::background;
        });
    }};
}

// A fixed answer that needs neither an application object nor the main thread.
BackgroundChecker BackgroundChecker::foreground() {
    return BackgroundChecker{[] { return false; }};
}

BackgroundTaskScheduler BackgroundTaskScheduler::live() {
    auto application = platform::app::Application::shared();
    // Both closures hold the same application object, so a task is ended on the object that began
    // it.
    return BackgroundTaskScheduler{
        [application](std::function<void()> expirationHandler) {
            return application->beginBackgroundTask(std::move(expirationHandler));
        },
        [application](BackgroundTaskIdentifier identifier) { application->endBackgroundTask(identifier); },
    };
}

BackgroundTaskScheduler BackgroundTaskScheduler::noop() {
    // The expiration handler is neither kept nor called, and the identifier tells the caller that
    // no task was begun.
    return BackgroundTaskScheduler{[](const std::function<void()>&) { return invalidBackgroundTask; },
                                   [](BackgroundTaskIdentifier) {}};
}

NimblURLSession NimblURLSession::live(std::shared_ptr<platform::net::URLSession> session) {
    // The closure shares ownership of the session, which stays alive as long as this adapter or a
    // copy of it does.
    return NimblURLSession{[session](platform::URLRequest request, Completion completion) {
        return session->dataTask(std::move(request),
                                 [completion = std::move(completion)](std::optional<platform::Data> data,
                                                                      std::optional<platform::net::HTTPURLResponse> response,
                                                                      std::optional<platform::Error> error) {
                                     completion(std::move(data), std::move(response), std::move(error));
                                 });
    }};
}

namespace {

using CancelToken = SessionListener::CancelToken;
using Handler = SessionListener::Handler;

/// One table of handlers, shared by the copies of a listener.
class HandlerTable {
public:
    CancelToken add(Handler handler) {
        // The token is random, and the map is ordered by token, so handlers do not run in the
        // order in which they were added.
        const CancelToken token{platform::UUID::random()};
        std::lock_guard lock(mutex_);
        handlers_.emplace(token, std::move(handler));
        return token;
    }
    /// Whether the table is empty afterwards.
    bool remove(const CancelToken& token) {
        std::lock_guard lock(mutex_);
        // Erasing an unknown or already removed token does nothing, so removing twice is harmless.
        handlers_.erase(token);
        return handlers_.empty();
    }
    /// Calls every handler held now, each once, outside the lock.
    void runAll() const {
        std::vector<Handler> handlers;
        {
            std::lock_guard lock(mutex_);
            // Working on a copy lets a handler add or remove handlers without deadlocking on
            // `mutex_`. One added during the run waits for the next run; one removed during the
            // run is still called if its turn had not come yet.
            for (const auto& [token, handler] : handlers_) handlers.push_back(handler);
        }
        for (const auto& handler : handlers) handler();
    }

private:
    mutable std::mutex mutex_;
    std::map<CancelToken, Handler> handlers_;
};

/// One notification the live listener observes while its table holds handlers.
class ObservedSignal {
public:
    ObservedSignal(std::shared_ptr<platform::NotificationCenter> center, std::string name)
        : center_(std::move(center)), name_(std::move(name)) {}
    // A copy would hold the same observer token, and both destructors would then remove it.
    ObservedSignal(const ObservedSignal&) = delete;
    ObservedSignal& operator=(const ObservedSignal&) = delete;
    ~ObservedSignal() {
        if (observer_) center_->removeObserver(observer_);
    }

    CancelToken add(Handler handler) {
        // The handler enters the table before the observer is registered, so the first
        // notification already finds it.
        const CancelToken token = table_->add(std::move(handler));
        std::lock_guard lock(mutex_);
        // One observer serves the whole table. Registering another for each handler would run
        // every handler several times per notification.
        if (!observer_) {
            // Captures the table and not `this`, so a notification still being delivered while
            // this object is destroyed works on a live table.
            observer_ = center_->addObserver(name_, nullptr,
                                             [table = table_](const platform::Notification&) { table->runAll(); });
        }
        return token;
    }

    void remove(const CancelToken& token) {
        if (!table_->remove(token)) return;
        std::lock_guard lock(mutex_);
        if (observer_) {
            center_->removeObserver(observer_);
            observer_.reset();
        }
    }

private:
    std::shared_ptr<platform::NotificationCenter> center_;
    std::string name_;
    std::shared_ptr<HandlerTable> table_ = std::make_shared<HandlerTable>();
    std::mutex mutex_;
    platform::NotificationCenter::ObserverToken observer_;
};

}  // namespace

SessionListener SessionListener::live(std::shared_ptr<platform::NotificationCenter> notificationCenter) {
    // Sessions start when the app is about to enter the foreground and end once it has entered the
    // background; each signal has its own table.
    auto start = std::make_shared<ObservedSignal>(notificationCenter,
                                                  std::string(platform::app::willEnterForegroundNotification));
    auto end = std::make_shared<ObservedSignal>(notificationCenter,
                                                std::string(platform::app::didEnterBackgroundNotification));
    // The add and remove closures share one signal, so a token obtained from one copy of the
    // listener can be removed through another. The signal, and with it the observer, goes away
    // with the last closure.
    return SessionListener{
        [start](Handler handler) { return start->add(std::move(handler)); },
        [end](Handler handler) { return end->add(std::move(handler)); },
        [start](const CancelToken& token) { start->remove(token); },
        [end](const CancelToken& token) { end->remove(token); },
        false,
    };
}

// Uses bare tables without any notification: the handlers run only when the caller invokes one of
// the two trigger closures returned beside the listener, on the thread of that call.
SessionListener::ManualSessionListener SessionListener::manual() {
    auto start = std::make_shared<HandlerTable>();
    auto end = std::make_shared<HandlerTable>();
    return ManualSessionListener{
        SessionListener{
            [start](Handler handler) { return start->add(std::move(handler)); },
            [end](Handler handler) { return end->add(std::move(handler)); },
            [start](const CancelToken& token) { start->remove(token); },
            [end](const CancelToken& token) { end->remove(token); },
            true,
        },
        [start] { start->runAll(); },
        [end] { end->runAll(); },
    };
}

}  // namespace nimbl
