#pragma once
// Test support for the app API client and the app built on it (the
// QuorvoSDKTesting target): a root with a settable base URL and session, a
// recorder of a request's callbacks, the shared part of every service
// callback recorder, and a counter of notifications. Nothing here starts the
// sandbox: tests against it add sandbox/testing/TrustedSandbox.hpp.
//
//   auto root = TestRoot::make(sandbox->baseURL());
//   root->signIn(token);
//   Replies replies;   // or a struct deriving from it with the service's success callbacks
//   service.fetch(..., replies.cancelled(), replies.failed());
//   ASSERT_TRUE(settleUntil(world, [&] { return replies.total() > 0; }));
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "QuorvoSDK/Request.hpp"
#include "QuorvoSDK/RequestManager.hpp"
#include "QuorvoSDK/SDKContext.hpp"
#include "QuorvoSDK/SessionObject.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/NotificationCenter.hpp"

namespace platform::test {
class World;
}

namespace quorvo::sdk::test {

/// Runs ready work until `done` holds. Transfers to the sandbox are outside
/// work, so each round waits for their replies; further rounds cover replies
/// that start more requests. False when `done` never holds.
bool settleUntil(platform::test::World& world, const std::function<bool()>& done, int rounds = 50);

/// For a threaded world: runs ready work and moves the clock on 50 ms at a
/// time (for the waits of the code under test) while the transfers run on
/// their own threads, until `done` holds, 400 rounds at most.
bool waitWhileTimePasses(platform::test::World& world, const std::function<bool()>& done);

class TestRoot : public SDKContext {
public:
    static std::shared_ptr<TestRoot> make(std::string baseURL);

    std::string apiBaseURL() const override { return base; }
    std::shared_ptr<RequestManager> requestManager() const override { return manager; }
    std::shared_ptr<const SessionObject> currentSession() const override { return session; }
    /// Forgets the session and posts NotificationSessionDeleted, as the app's root does.
    void deleteSession() override;

    void signIn(std::optional<std::string> token);

    std::string base;
    std::shared_ptr<RequestManager> manager;
    std::shared_ptr<SessionObject> session;
    int deletedSessions = 0;
};

/// What a service call's callbacks reported: the cancel and failure sides
/// every service shares. A test's recorder derives from it and adds the
/// service's success callbacks (counting `successes`).
struct Replies {
    int successes = 0;
    int cancels = 0;
    int failures = 0;
    std::optional<platform::Error> error;
    bool timedOut = false;

    int total() const { return successes + cancels + failures; }
    /// The failure's description, or "".
    std::string message() const;

    Request::CancelledCallback cancelled();
    Request::FailureCallback failed();
};

/// What a request's own callbacks reported.
struct Outcome : Replies {
    int status = -1;
    std::string body;

    int calls() const { return total(); }
    void attach(Request& request);
};

/// Counts posts of one notification name on the default centre while it lives.
class NotificationCounter {
public:
    explicit NotificationCounter(std::string_view name);
    ~NotificationCounter();
    NotificationCounter(const NotificationCounter&) = delete;
    NotificationCounter& operator=(const NotificationCounter&) = delete;
    int count = 0;

private:
    platform::NotificationCenter::ObserverToken token_;
};

}  // namespace quorvo::sdk::test
