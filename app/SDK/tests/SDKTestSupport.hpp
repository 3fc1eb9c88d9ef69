#pragma once
// Test doubles for the app API client: a root with a settable base URL and
// session, and a recorder of a request's callbacks.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "QuorvoSDK/Notifications.hpp"
#include "QuorvoSDK/Request.hpp"
#include "QuorvoSDK/RequestManager.hpp"
#include "QuorvoSDK/SDKContext.hpp"
#include "QuorvoSDK/SessionObject.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/net/HttpTransport.hpp"
#include "platform/testing/World.hpp"
#include "sandbox/Sandbox.hpp"

namespace quorvo::sdk::test {

/// Settles the world until `done` holds. Transfers to the sandbox are outside
/// work, so each settle waits for their replies; further rounds cover replies
/// that start more requests. False when `done` never holds.
inline bool settleUntil(platform::test::World& world, const std::function<bool()>& done, int rounds = 50) {
    for (int i = 0; i < rounds && !done(); ++i) world.runUntilIdle();
    return done();
}

class TestRoot : public SDKContext {
public:
    static std::shared_ptr<TestRoot> make(std::string baseURL) {
        auto root = std::make_shared<TestRoot>();
        root->base = std::move(baseURL);
        root->manager = std::make_shared<RequestManager>(root);
        return root;
    }

    std::string apiBaseURL() const override { return base; }
    std::shared_ptr<RequestManager> requestManager() const override { return manager; }
    std::shared_ptr<const SessionObject> currentSession() const override { return session; }
    void deleteSession() override {
        if (!session) return;
        session.reset();
        ++deletedSessions;
        platform::NotificationCenter::defaultCenter()->post(std::string(NotificationSessionDeleted));
    }

    void signIn(std::optional<std::string> token) { session = std::make_shared<SessionObject>(std::move(token)); }

    std::string base;
    std::shared_ptr<RequestManager> manager;
    std::shared_ptr<SessionObject> session;
    int deletedSessions = 0;
};

/// What a request's callbacks reported.
struct Outcome {
    int successes = 0;
    int failures = 0;
    int cancels = 0;
    int status = -1;
    std::string body;
    std::optional<platform::Error> error;
    bool timedOut = false;

    int calls() const { return successes + failures + cancels; }
    std::string message() const { return error ? error->localizedDescription() : std::string(); }

    void attach(Request& request) {
        request.onSuccess = [this](int code, const platform::Data& data) {
            ++successes;
            status = code;
            body = std::string(data.view());
        };
        request.onFailure = [this](const platform::Error& e, bool flag) {
            ++failures;
            error = e;
            timedOut = flag;
        };
        request.onCancelled = [this] { ++cancels; };
    }
};

/// Counts posts of one notification name on the default centre.
class NotificationCounter {
public:
    explicit NotificationCounter(std::string_view name)
        : token_(platform::NotificationCenter::defaultCenter()->addObserver(
              std::string(name), nullptr, [this](const platform::Notification&) { ++count; })) {}
    ~NotificationCounter() { platform::NotificationCenter::defaultCenter()->removeObserver(token_); }
    int count = 0;

private:
    platform::NotificationCenter::ObserverToken token_;
};

/// The in-process sandbox for one test: started on a free loopback port with
/// its own state folder beside the world's container, its CA trusted by the
/// URL session while it runs.
class TrustedSandbox {
public:
    TrustedSandbox() = default;
    TrustedSandbox(const TrustedSandbox&) = delete;
    TrustedSandbox& operator=(const TrustedSandbox&) = delete;
    ~TrustedSandbox() { stop(); }

    void start(platform::test::World& world) {
        sandbox_ = std::make_unique<quorvo::sandbox::Sandbox>(
            quorvo::sandbox::Options{world.containerRoot().parent_path() / "sandbox", 0, true});
        sandbox_->start();
        platform::net::setTrustedCAFile(sandbox_->caFile());
    }
    void stop() {
        if (!sandbox_) return;
        platform::net::setTrustedCAFile(std::nullopt);
        sandbox_.reset();
    }

    quorvo::sandbox::Sandbox* operator->() const { return sandbox_.get(); }
    quorvo::sandbox::Sandbox& operator*() const { return *sandbox_; }

private:
    std::unique_ptr<quorvo::sandbox::Sandbox> sandbox_;
};

}  // namespace quorvo::sdk::test
