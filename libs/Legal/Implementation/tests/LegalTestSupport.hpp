#pragma once
// Doubles for the legal library's tests: a backend whose cached response,
// published responses and request outcomes the test sets, a consent state,
// an analytics client that keeps its user information, and setup facts.
#include <gtest/gtest.h>

#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Nimbl/NimblRecorder.hpp"
#include "Tinglet/Tinglet.hpp"
#include "ZNTLegalImplementation/LegalBackend.hpp"
#include "ZNTLegalImplementation/LegalClientLive.hpp"
#include "platform/concurrency/AsyncStream.hpp"

namespace zntlegal::test {

inline LegalSetupResponse facts(std::optional<std::string> accepted = "1.0",
                                std::optional<std::string> acknowledged = "1.0") {
    return LegalSetupResponse{"2.0",
                              *platform::URL::make("https://legal.example.test/terms"),
                              "2023-05-01T00:00:00Z",
                              "3.0",
                              *platform::URL::make("https://legal.example.test/privacy"),
                              std::move(accepted),
                              std::move(acknowledged),
                              false,
                              false,
                              std::nullopt};
}

/// A backend the test drives.
class FakeBackend {
public:
    struct Sent {
        std::string path;
        vantor::HTTPRequest::Method method;
        LegalBackend::Body body;
    };

    std::optional<LegalSetupResponse> cached;
    /// Errors the next requests fail with, in order (none: success).
    std::deque<std::exception_ptr> failures;
    /// Applied to the cache (and published) when a request succeeds.
    std::function<std::optional<LegalSetupResponse>(const Sent&)> reply;

    std::vector<Sent> sent() const {
        std::lock_guard lock(mutex_);
        return sent_;
    }

    /// Caches the response and delivers it to every open subscription.
    void publish(const LegalSetupResponse& response) {
        cached = response;
        std::lock_guard lock(mutex_);
        for (auto& continuation : subscribers_) continuation.yield(response);
    }

    LegalBackend backend(const std::shared_ptr<FakeBackend>& self) {
        std::weak_ptr<FakeBackend> weak = self;
        return LegalBackend{
            [weak] { return weak.lock() ? weak.lock()->cached : std::nullopt; },
            [weak]() -> LegalBackend::Pull {
                auto [stream, continuation] = platform::AsyncStream<LegalSetupResponse>::makeStream();
                if (auto me = weak.lock()) {
                    std::lock_guard lock(me->mutex_);
                    me->subscribers_.push_back(continuation);
                }
                auto shared = std::make_shared<platform::AsyncStream<LegalSetupResponse>>(std::move(stream));
                return [shared]() -> platform::Task<std::optional<LegalSetupResponse>> { return next(shared); };
            },
            [weak](std::string path, vantor::HTTPRequest::Method method, LegalBackend::Body body) {
                return request(weak, Sent{std::move(path), method, std::move(body)});
            }};
    }

private:
    static platform::Task<std::optional<LegalSetupResponse>> next(
        std::shared_ptr<platform::AsyncStream<LegalSetupResponse>> stream) {
        co_return co_await stream->next();
    }

    static platform::Task<void> request(std::weak_ptr<FakeBackend> weak, Sent sent) {
        auto me = weak.lock();
        if (!me) co_return;
        std::exception_ptr failure;
        {
            std::lock_guard lock(me->mutex_);
            me->sent_.push_back(sent);
            if (!me->failures.empty()) {
                failure = me->failures.front();
                me->failures.pop_front();
            }
        }
        if (failure) std::rethrow_exception(failure);
        if (me->reply) {
            if (auto response = me->reply(sent)) me->publish(*response);
        }
    }

    mutable std::mutex mutex_;
    std::vector<Sent> sent_;
    std::vector<platform::AsyncStream<LegalSetupResponse>::Continuation> subscribers_;
};

/// A consent state: pending until the privacy notice was shown, when a
/// tracker is undecided.
class FakeConsent {
public:
    bool undecidedTracker = false;
    bool shown = false;
    int marks = 0;

    ConsentStateAccess access(const std::shared_ptr<FakeConsent>& self) {
        return ConsentStateAccess{
            [self] { return self->pending(); },
            [self] {
                self->shown = true;
                ++self->marks;
                self->changed();
            },
            [self] {
                auto [stream, continuation] = platform::AsyncStream<bool>::makeStream();
                self->subscribers_.push_back(continuation);
                return std::move(stream);
            }};
    }
    bool pending() const { return !shown && undecidedTracker; }
    void changed() {
        for (auto& continuation : subscribers_) continuation.yield(pending());
    }

private:
    std::vector<platform::AsyncStream<bool>::Continuation> subscribers_;
};

/// An analytics client that also keeps the user information it is told.
class KeepingNimbl final : public nimbl::NimblNoop {
public:
    std::vector<std::pair<std::string, nimbl::NimblDictionary>> actions;
    std::vector<bool> analyticsConsents;

    void trackUserAction(const std::string& name, const nimbl::NimblDictionary& info) override {
        actions.emplace_back(name, info);
    }
    void updateUserInfo(const nimbl::NimblDictionary& data) override {
        for (const auto& [key, value] : data) userInfoValue.insert_or_assign(key, value);
    }
    void setAnalyticsTrackingConsent(bool granted) override { analyticsConsents.push_back(granted); }

    std::vector<std::string> actionNames() const {
        std::vector<std::string> names;
        for (const auto& [name, parameters] : actions) names.push_back(name);
        return names;
    }
};

/// The next element of a stream, as a task a world can run.
template <class T>
platform::Task<std::optional<T>> nextOf(platform::AsyncStream<T> stream) {
    co_return co_await stream.next();
}

/// The categories of the recorded calls of one kind.
inline std::vector<std::vector<std::string>> categoriesOf(const tinglet::TingletRecorder& recorder,
                                                          tinglet::TrackedCall::Kind kind) {
    std::vector<std::vector<std::string>> out;
    for (const auto& call : recorder.calls()) {
        if (call.kind == kind) out.push_back(call.event.categories);
    }
    return out;
}

/// A task that fails with `error` or succeeds; counts its runs.
struct CountingOperation {
    std::shared_ptr<int> runs = std::make_shared<int>(0);
    std::shared_ptr<std::exception_ptr> error = std::make_shared<std::exception_ptr>();

    std::function<platform::Task<void>()> operation() const {
        return [runs = runs, error = error]() { return run(runs, error); };
    }

private:
    static platform::Task<void> run(std::shared_ptr<int> runs, std::shared_ptr<std::exception_ptr> error) {
        ++*runs;
        if (*error) std::rethrow_exception(*error);
        co_return;
    }
};

}  // namespace zntlegal::test
