/*
 * Drives a test world until a condition holds and records what requests and notifications report.
 * The recorders hand out callbacks that write straight into the recorder object, so it must stay
 * alive and in place until they have run.
 */
#include "QuorvoSDK/testing/SDKTestSupport.hpp"

#include <chrono>
#include <thread>

#include "QuorvoSDK/Notifications.hpp"
#include "platform/testing/World.hpp"

namespace quorvo::sdk::test {

bool settleUntil(platform::test::World& world, const std::function<bool()>& done, int rounds) {
    for (int i = 0; i < rounds && !done(); ++i) world.runUntilIdle();
    return done();
}

bool waitWhileTimePasses(platform::test::World& world, const std::function<bool()>& done) {
    using namespace std::chrono_literals;
    // At most 400 rounds of 50 ms, so 20 seconds on the world's clock, with a real 10 ms sleep
    // each round to let transfer threads progress.
    for (int round = 0; round < 400 && !done(); ++round) {
        world.runUntilIdle();
        if (done()) break;
        world.advance(50ms);
        std::this_thread::sleep_for(10ms);
    }
    return done();
}

std::shared_ptr<TestRoot> TestRoot::make(std::string baseURL) {
    auto root = std::make_shared<TestRoot>();
    root->base = std::move(baseURL);
    // The manager is given the root as a shared pointer, so it can only be created once the root
    // exists.
    root->manager = std::make_shared<RequestManager>(root);
    return root;
}

void TestRoot::deleteSession() {
    // Without a session nothing is counted or posted, so a repeated call has no effect.
    if (!session) return;
    // Cleared before the post, so an observer that asks for the current session already finds
    // none.
    session.reset();
    ++deletedSessions;
    platform::NotificationCenter::defaultCenter()->post(std::string(NotificationSessionDeleted));
}

void TestRoot::signIn(std::optional<std::string> token) { session = std::make_shared<SessionObject>(std::move(token)); }

std::string Replies::message() const { return error ? error->localizedDescription() : std::string(); }

Request::CancelledCallback Replies::cancelled() {
    return [this] { ++cancels; };
}

Request::FailureCallback Replies::failed() {
    return [this](const platform::Error& e, bool flag) {
        ++failures;
        error = e;
        timedOut = flag;
    };
}

void Outcome::attach(Request& request) {
    request.onSuccess = [this](int code, const platform::Data& data) {
        ++successes;
        status = code;
        body = std::string(data.view());
    };
    request.onFailure = failed();
    request.onCancelled = cancelled();
}

NotificationCounter::NotificationCounter(std::string_view name)
    : token_(platform::NotificationCenter::defaultCenter()->addObserver(
          std::string(name), nullptr, [this](const platform::Notification&) { ++count; })) {}

NotificationCounter::~NotificationCounter() { platform::NotificationCenter::defaultCenter()->removeObserver(token_); }

}  // namespace quorvo::sdk::test
