/*
 * Exercises URL loading and path monitoring in-process, on a simulated clock. The fixture installs
 * a stub transport before each test; a test registers routes on it, resumes tasks, and then drives
 * the world, because results arrive only while the world runs. Running until idle delivers work
 * that is already due, while advancing the clock releases delayed replies and time-outs. Each
 * completion is recorded in a local struct whose call counter exposes missing or repeated
 * callbacks.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/concurrency/MainExecutor.hpp"
#include "platform/net/InProcessTransport.hpp"
#include "platform/net/NWPathMonitor.hpp"
#include "platform/net/URLSession.hpp"
#include "platform/testing/World.hpp"

using namespace platform;
using namespace platform::net;
using namespace std::chrono_literals;

namespace {

struct Outcome {
    int calls = 0;
    std::optional<Data> data;
    std::optional<HTTPURLResponse> response;
    std::optional<Error> error;
};

// The returned closure holds a reference to `out`, so the Outcome must outlive every run of the
// world that could still deliver to it. The counter goes up on each call while the other fields
// are overwritten, so a second completion shows in `calls` even if its values look right.
DataCompletion recordInto(Outcome& out) {
    return [&out](std::optional<Data> d, std::optional<HTTPURLResponse> r, std::optional<Error> e) {
        ++out.calls;
        out.data = std::move(d);
        out.response = std::move(r);
        out.error = std::move(e);
    };
}

URLRequest requestFor(const std::string& url, const std::string& method = "GET") {
    URLRequest r(URL::make(url));
    r.setHTTPMethod(method);
    return r;
}

class URLSessionTest : public ::testing::Test {
protected:
    void SetUp() override { setTransport(transport); }
    // Declared before `transport`, so the world is constructed first and destroyed last.
    test::World world;
    std::shared_ptr<InProcessTransport> transport = std::make_shared<InProcessTransport>();
};

}  // namespace

TEST_F(URLSessionTest, CompletesOnceWithStatusHeadersAndBody) {
    // The lower-case method is deliberate: the route has to match it as written, and the recorded
    // request must still read "put", not "PUT".
    transport->route("put", "/v2/items", StubResponse{201, {{"X-Id", "7"}}, "made"});
    Outcome out;
    auto request = requestFor("https://api.example.test/v2/items", "put");
    request.setHTTPBody(Data::fromString("{}"));
    URLSession::shared()->dataTask(request, recordInto(out))->resume();
    EXPECT_EQ(out.calls, 0) << "completions never run inline";
    world.runUntilIdle();
    // Stops the test if nothing completed, since the lines below dereference optionals that would
    // then be empty.
    ASSERT_EQ(out.calls, 1);
    EXPECT_FALSE(out.error);
    EXPECT_EQ(out.response->statusCode(), 201);
    // Set as "X-Id" and read as "x-id": header lookup ignores case.
    EXPECT_EQ(out.response->value("x-id"), "7");
    EXPECT_EQ(out.data->view(), "made");
    ASSERT_EQ(transport->requests().size(), 1u);
    EXPECT_EQ(transport->requests()[0].httpMethod(), "put");
    EXPECT_EQ(transport->requests()[0].httpBody()->view(), "{}");
}

TEST_F(URLSessionTest, TimeoutOnTheClockFailsWithTimedOutAndTheLateReplyIsIgnored) {
    // The reply is due at 40 s and the time-out at 30 s. The clock stops at 29 s (nothing yet), 30
    // s (time-out) and 50 s, which is past the reply, so a late delivery would raise `calls` to 2.
    transport->route("GET", "/slow", StubResponse{200, {}, "late", 40s});
    Outcome out;
    auto request = requestFor("https://api.example.test/slow");
    request.setTimeoutInterval(30);
    URLSession::shared()->dataTask(request, recordInto(out))->resume();
    world.advance(29s);
    EXPECT_EQ(out.calls, 0);
    world.advance(1s);
    ASSERT_EQ(out.calls, 1);
    ASSERT_TRUE(out.error);
    EXPECT_TRUE(isURLError(*out.error, URLErrorCode::timedOut));
    world.advance(20s);
    EXPECT_EQ(out.calls, 1);
}

TEST_F(URLSessionTest, ASlowNetworkHoldsTheRepliesUnderItsPathAndATimeOutStillWins) {
    transport->route("GET", "/v3/calls", StubResponse{200, {}, "calls"});
    transport->route("GET", "/events", StubResponse{200, {}, "events"});
    // Both requests under /v3/ become due at 45 s. The impatient one fails at 30 s; the other
    // keeps the default time-out, which must exceed 45 s, and completes after the further 15 s.
    setReplyDelay(45s, "/v3/");
    Outcome slow, other, timedOut;
    URLSession::shared()->dataTask(requestFor("https://api.example.test/v3/calls"), recordInto(slow))->resume();
    URLSession::shared()->dataTask(requestFor("https://api.example.test/events"), recordInto(other))->resume();
    auto impatient = requestFor("https://api.example.test/v3/calls");
    impatient.setTimeoutInterval(30);
    URLSession::shared()->dataTask(impatient, recordInto(timedOut))->resume();
    world.runUntilIdle();
    EXPECT_EQ(other.calls, 1) << "a path outside the slow one is answered at once";
    EXPECT_EQ(slow.calls, 0);
    world.advance(30s);
    ASSERT_EQ(timedOut.calls, 1);
    EXPECT_TRUE(isURLError(*timedOut.error, URLErrorCode::timedOut));
    EXPECT_EQ(slow.calls, 0);
    world.advance(15s);
    ASSERT_EQ(slow.calls, 1);
    EXPECT_EQ(slow.data->view(), "calls");
    EXPECT_EQ(timedOut.calls, 1) << "the reply after the time-out reaches nobody";

    // With the delay back at zero, the same path answers without any advance of the clock.
    setReplyDelay(0s);
    Outcome prompt;
    URLSession::shared()->dataTask(requestFor("https://api.example.test/v3/calls"), recordInto(prompt))->resume();
    world.runUntilIdle();
    EXPECT_EQ(prompt.calls, 1);
}

TEST_F(URLSessionTest, CancelOfflineAndInterceptorPaths) {
    transport->route("GET", "/a", StubResponse{200, {}, "a", 1s});
    Outcome cancelled;
    auto task = URLSession::shared()->dataTask(requestFor("https://h.test/a"), recordInto(cancelled));
    task->resume();
    task->cancel();
    // Goes past the 1 s reply, so the count of one shows that the cancelled task did not also
    // deliver it.
    world.advance(2s);
    ASSERT_EQ(cancelled.calls, 1);
    EXPECT_TRUE(isURLError(*cancelled.error, URLErrorCode::cancelled));

    setNetworkPath(NetworkPathStatus::unsatisfied, {});
    Outcome offline;
    URLSession::shared()->dataTask(requestFor("https://h.test/a"), recordInto(offline))->resume();
    // The route has a 1 s delay, yet no clock advance is needed: the offline failure does not wait
    // for the reply.
    world.runUntilIdle();
    EXPECT_TRUE(isURLError(*offline.error, URLErrorCode::notConnectedToInternet));
    setNetworkPath(NetworkPathStatus::satisfied, {NetworkInterface::wifi});

    // Returning a result from willSend answers the request on the spot, in place of the transport.
    struct Answer : Interceptor {
        std::optional<TransportResult> willSend(URLRequest& r) override {
            return TransportResult{HTTPURLResponse(*r.url(), 418, {}), Data::fromString("tea"), std::nullopt};
        }
    };
    auto answer = std::make_shared<Answer>();
    addInterceptor(answer);
    Outcome intercepted;
    URLSession::shared()->dataTask(requestFor("https://h.test/a"), recordInto(intercepted))->resume();
    world.runUntilIdle();
    removeInterceptor(answer);
    EXPECT_EQ(intercepted.response->statusCode(), 418);
    // Three tasks were resumed in this test, so two of them, the intercepted one included, left no
    // record in the transport.
    EXPECT_EQ(transport->requests().size(), 1u) << "the intercepted request never reached the transport";
}

TEST_F(URLSessionTest, CacheServesAFreshSecondFetchAndHonoursPolicies) {
    int served = 0;
    transport->route("GET", "/img", [&](const URLRequest&) {
        ++served;
        // Numbering the body shows which fetch produced it: "png1" on a later request can only be
        // the stored first reply.
        return StubResponse{200, {{"Cache-Control", "max-age=60"}}, "png" + std::to_string(served)};
    });
    URLSessionConfiguration config;
    config.urlCache = std::make_shared<URLCache>(1 << 20, 1 << 20, world.containerRoot() / "cache");
    auto session = URLSession::make(config);
    Outcome first, second, reload;
    session->dataTask(requestFor("https://h.test/img"), recordInto(first))->resume();
    world.runUntilIdle();
    session->dataTask(requestFor("https://h.test/img"), recordInto(second))->resume();
    world.runUntilIdle();
    EXPECT_EQ(served, 1);
    EXPECT_EQ(second.data->view(), "png1");

    // A new cache over the same directory finds the stored file.
    URLSessionConfiguration again;
    // This cache object starts with nothing in memory, so a hit must come from the directory it
    // shares with the first one.
    again.urlCache = std::make_shared<URLCache>(1 << 20, 1 << 20, world.containerRoot() / "cache");
    Outcome fromDisk;
    URLSession::make(again)->dataTask(requestFor("https://h.test/img"), recordInto(fromDisk))->resume();
    world.runUntilIdle();
    EXPECT_EQ(served, 1);
    EXPECT_EQ(fromDisk.data->view(), "png1");

    auto noCache = requestFor("https://h.test/img");
    noCache.setCachePolicy(URLRequest::CachePolicy::reloadIgnoringLocalCacheData);
    session->dataTask(noCache, recordInto(reload))->resume();
    world.runUntilIdle();
    EXPECT_EQ(served, 2);

    // The clock has not been advanced until now, so 61 s outlives the 60 s max-age of both the
    // first reply and the reloaded one.
    world.advance(61s);
    Outcome stale;
    session->dataTask(requestFor("https://h.test/img"), recordInto(stale))->resume();
    world.runUntilIdle();
    EXPECT_EQ(served, 3);
}

TEST_F(URLSessionTest, DownloadHandsOverATemporaryFileAndReportsProgress) {
    transport->route("GET", "/audio.mp3", StubResponse{200, {}, std::string(1000, 'x')});
    struct Delegate : URLSessionDelegate {
        std::string contents;
        std::int64_t written = 0;
        bool completed = false;
        std::filesystem::path location;
        // The contents must be read inside this callback, because the file is gone once the task
        // has finished; the path is kept only to check that.
        void didFinishDownloadingTo(URLSession&, URLSessionDownloadTask&, const std::filesystem::path& at) override {
            location = at;
            std::ifstream in(at, std::ios::binary);
            contents.assign(std::istreambuf_iterator<char>(in), {});
        }
        void didWriteData(URLSession&, URLSessionDownloadTask&, std::int64_t, std::int64_t total,
                          std::int64_t) override {
            // `total` is a running sum, so the last call leaves the full 1000; adding the values
            // up would overcount.
            written = total;
        }
        void didCompleteWithError(URLSession&, URLSessionTask&, const std::optional<Error>& e) override {
            completed = !e;
        }
    };
    auto delegate = std::make_shared<Delegate>();
    auto session = URLSession::make({}, delegate);
    session->downloadTask(requestFor("https://h.test/audio.mp3"))->resume();
    world.runUntilIdle();
    EXPECT_EQ(delegate->contents.size(), 1000u);
    EXPECT_EQ(delegate->written, 1000);
    EXPECT_TRUE(delegate->completed);
    EXPECT_FALSE(std::filesystem::exists(delegate->location)) << "the temporary file is removed afterwards";
}

TEST_F(URLSessionTest, PathMonitorReportsChangesOnItsQueue) {
    auto monitor = NWPathMonitor::make();
    std::vector<NetworkPathStatus> seen;
    // Set before start so that the initial status is caught as well.
    monitor->pathUpdateHandler = [&](const NWPath& p) { seen.push_back(p.status); };
    monitor->start(MainExecutor::sharedPtr());
    setNetworkPath(NetworkPathStatus::unsatisfied, {});
    EXPECT_TRUE(seen.empty());
    world.runUntilIdle();
    // The first entry is the status at start. It reads satisfied although the path had already
    // changed when the queue ran, so each update carries the status of its own moment.
    EXPECT_EQ(seen, (std::vector{NetworkPathStatus::satisfied, NetworkPathStatus::unsatisfied}));
    // After this the change to cellular adds nothing, and the size stays at 2.
    monitor->cancel();
    setNetworkPath(NetworkPathStatus::satisfied, {NetworkInterface::cellular});
    world.runUntilIdle();
    EXPECT_EQ(seen.size(), 2u);
}
