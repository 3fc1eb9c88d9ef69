// The back-off policy, the back-off wrapper, the throwing operation base and
// the direct send it hands failures to.
#include <gtest/gtest.h>

#include "Tinglet/Categories.hpp"
#include "Tinglet/SendDirectEvents.hpp"
#include "ZNTChronel/TestQueue.hpp"
#include "ZNTChronel/TestScheduler.hpp"

namespace tinglet {
namespace {

using brasko::JSONValue;

// After n failures in a row, 2^n - 1 triggers are skipped before the next run: 1 after the first,
// 3 after the second, 7 after the third. The tenth failure gives 1023, and further failures do not
// raise it.
TEST(Backoff, WalkSkipsZeroOneThreeSevenUpTo1023AndASuccessResets) {
    auto backoff = Backoff::exponential();
    // Fail every run: count the skips between runs.
    std::vector<int> skipsBetweenRuns;
    int skips = 0;
    for (int trigger = 0; skipsBetweenRuns.size() < 12; ++trigger) {
        if (backoff.shouldAttempt()) {
            backoff.registerAttempt();
            // The first run has no run before it and is left out, so twelve gaps need thirteen
            // runs.
            if (trigger > 0) skipsBetweenRuns.push_back(skips);
            skips = 0;
            backoff.registerFailure();
        } else {
            backoff.registerSkip();
            ++skips;
        }
    }
    EXPECT_EQ(skipsBetweenRuns, (std::vector<int>{1, 3, 7, 15, 31, 63, 127, 255, 511, 1023, 1023, 1023}));
    backoff.registerSuccess();
    // The last registered run failed, so without the reset this trigger would fall into a gap of
    // 1023 skips.
    EXPECT_TRUE(backoff.shouldAttempt());
}

// Counts its runs and reports the outcome the test has set, which is what the wrapper reads
// through isFailed() after running it.
struct Inner final : platform::Operation, Failable {
    bool fail = false;
    int runs = 0;
    void main() override { ++runs, (void)0; }
    bool isFailed() const override { return fail; }
};

TEST(OperationWithBackoff, RunsTheInnerBodyInPlaceAndReportsItsOutcome) {
    // The counters are shared, so separate wrapper objects continue one walk, and the test can
    // read the numbers directly.
    auto counters = std::make_shared<Backoff::Counters>();
    auto backoff = Backoff::exponential(counters);
    auto failing = std::make_shared<Inner>();
    failing->fail = true;
    // main() is called directly and the count is checked straight after, so the inner body must
    // have run inside this call and not on a queue.
    OperationWithBackoff(backoff, failing).main();
    EXPECT_EQ(failing->runs, 1);
    EXPECT_EQ(counters->failures, 1);
    OperationWithBackoff(backoff, failing).main();  // skipped
    EXPECT_EQ(failing->runs, 1);
    EXPECT_EQ(counters->skips, 1);
    auto ok = std::make_shared<Inner>();
    // One failure asks for one skip, and that skip has been counted, so this third trigger runs.
    // Its success sets both counters back to 0.
    OperationWithBackoff(backoff, ok).main();
    EXPECT_EQ(ok->runs, 1);
    EXPECT_EQ(counters->failures, 0);
    EXPECT_EQ(counters->skips, 0);
}

/// An environment over test doubles; the API records what it is sent.
struct Fixture {
    std::shared_ptr<zntchronel::TestQueue> queue = std::make_shared<zntchronel::TestQueue>();
    std::shared_ptr<zntchronel::TestScheduler> scheduler = zntchronel::TestScheduler::make();
    std::vector<std::vector<DebugEventWithMetadata>> sent;
    std::vector<bool> sampleFlags;
    // While true, each send that has events is recorded and then answered with a 500.
    bool fail = true;
    // While empty there are no sampling rules to apply, and the events go out unfiltered. Tests
    // assign an answer before queueing the operation.
    std::optional<SetupResponse> stored;
    int nextID = 0;
    double now = 1000;

    // The closures capture this, so the fixture must stay in place and outlive every operation
    // made from its environment.
    ThrowingOperation::Environment environment() {
        TingletAPIManager api{
            []() -> TingletAPIManager::SetupResult {
                return std::unexpected(RequestExecutor::Error::malformedResponse());
            },
            [this](const std::vector<DebugEventWithMetadata>& events, bool shouldSample) -> TingletAPIManager::SendResult {
                // An empty list succeeds without being recorded, so sent holds only calls that
                // carried events.
                if (events.empty()) return {};
                sent.push_back(events);
                sampleFlags.push_back(shouldSample);
                if (fail) return std::unexpected(RequestExecutor::Error::unsuccessfulResponse(500, std::nullopt));
                return {};
            }};
        FileStorage<SetupResponse> storage{[this](bool, const FileStorage<SetupResponse>::Body& body) {
            MutexFileHandler<SetupResponse> handler{[this] { return stored; }, [this](const SetupResponse& r) { stored = r; }};
            return body(handler);
        }};
        return ThrowingOperation::Environment{
            api,
            InfoProviders{{"meta", [] { return JSONValue("m"); }}},
            [this] {
                platform::UUID::Bytes bytes{};
                // The counter goes into the last byte, so ids are predictable and differ from each
                // other for the first 256 calls.
                bytes[15] = static_cast<std::uint8_t>(++nextID);
                return platform::UUID(bytes);
            },
            queue,
            scheduler,
            zntchronel::TimeProvider{[this] { return platform::Date::withTimeIntervalSince1970(now); },
                                     [] { return platform::Calendar::current(); }},
            UserInfo::make([] { return false; }, [] { return std::map<std::string, std::int64_t>{}; }),
            storage,
        };
    }

    // A retry waits in the scheduler and not in the queue, so this loop ends after a failed
    // attempt too.
    void runQueue() {
        while (!queue->isEmpty()) queue->runNext();
    }
};

struct Throwing final : ThrowingOperation {
    using ThrowingOperation::ThrowingOperation;
    // The exception leaves execute(); main() of the base catches it and passes it to the wrapper
    // given at construction.
    void execute() override { throw LockedFile::Error::cannotOpenFile(13); }
};

TEST(ThrowingOperation, AFailedBodyBecomesOneDirectSendOfOneEvent) {
    Fixture f;
    auto env = f.environment();
    // Turns the caught exception into the event to send. The category is chosen here, so one
    // operation type can report under different categories.
    auto wrapper = [](const std::exception_ptr& e, const ThrowingOperation::Environment& environment) {
        return fileSystemFailureEvent(e, &Categories::FileSystem::addingEvent, environment);
    };
    Throwing(wrapper, env).main();
    ASSERT_EQ(f.queue->count(), 1u);
    // The queue is not run, so the operation is still there and its fields can be read before any
    // attempt is made.
    auto direct = std::dynamic_pointer_cast<SendDirectEvents>(f.queue->operations()[0]);
    ASSERT_TRUE(direct);
    EXPECT_EQ(direct->previousFailures, 0);
    ASSERT_EQ(direct->debugEvents.size(), 1u);
    const auto& event = direct->debugEvents[0];
    EXPECT_EQ(event.categories, (std::vector<std::string>{"tinglet_meta", "file_system", "adding_event"}));
    EXPECT_EQ(event.severity, DebugEvent::Severity::warning);
    EXPECT_EQ(event.description, "An operation on the device file system failed.");
    // The code identifies the kind of error and not the errno; 13 appears only in the description.
    EXPECT_EQ(event.errorCode, "0");
    EXPECT_EQ(event.info.at("error_description"), JSONValue("Cannot open file. Errno: 13"));
    // The environment's info providers are evaluated for the library's own events as well.
    EXPECT_EQ(event.info.at("meta"), JSONValue("m"));

    ThrowingOperation(wrapper, env).main();  // the base body does nothing
    // A body that does not throw queues nothing, so the count is still that of the first
    // operation.
    EXPECT_EQ(f.queue->count(), 1u);
    f.queue->cancelAll();  // the queued operation holds the queue
}

DebugEventWithMetadata anEvent(const std::vector<std::string>& categories) {
    DebugEventWithMetadata event;
    event.categories = categories;
    event.description = "e";
    return event;
}

TEST(SendDirectEvents, RetriesAfter1_3_7_15SecondsWithOneFailureEventMorePerAttempt) {
    Fixture f;
    f.queue->add(SendDirectEvents::make({anEvent({"x"})}, f.environment()));
    std::vector<std::int64_t> retryTimes;
    // Times are taken relative to this reading, so the test does not depend on where the
    // scheduler's clock begins.
    const auto start = f.scheduler->now();
    for (int attempt = 0; attempt < 5; ++attempt) {
        f.runQueue();
        // Five attempts have four waits between them; the fifth is run, but the retry after it is
        // not awaited.
        if (attempt < 4) {
            ASSERT_TRUE(f.scheduler->advanceToNext());
            retryTimes.push_back(static_cast<std::int64_t>((f.scheduler->now().uptimeNanoseconds - start.uptimeNanoseconds) / 1000000000));
        }
    }
    // The waits add up: 1, 1 + 3 = 4, 4 + 7 = 11, 11 + 15 = 26.
    EXPECT_EQ(retryTimes, (std::vector<std::int64_t>{1, 4, 11, 26}));  // 1, +3, +7, +15
    ASSERT_EQ(f.sent.size(), 5u);
    for (std::size_t i = 0; i < f.sent.size(); ++i) {
        // Each failed attempt appends one event to the next send and keeps the earlier ones: the
        // third send, i = 2, holds "x" and two failure reports.
        ASSERT_EQ(f.sent[i].size(), i + 1);
        EXPECT_FALSE(f.sampleFlags[i]);
        EXPECT_EQ(f.sent[i][0].categories, std::vector<std::string>{"x"});
        if (i > 0) {
            const auto& failure = f.sent[i].back();
            EXPECT_EQ(failure.categories, (std::vector<std::string>{"tinglet_meta", "network", "generic"}));
            EXPECT_EQ(failure.description, "A network operation failed.");
            EXPECT_EQ(failure.errorCode, "1");
            EXPECT_EQ(failure.info.at("error_description"), JSONValue("The request failed [500]: N/A"));
            // Only the presence of a number is checked, not its value.
            EXPECT_TRUE(failure.info.at("request_duration").doubleValue());
        }
    }
}

TEST(SendDirectEvents, AllSampledOutSendsNothingAndSchedulesNothing) {
    Fixture f;
    // The only rule applies to every event and refuses it, so nothing is left to send and no
    // failure arises that could start a retry.
    f.stored = SetupResponse{5, {SamplingRule::standard(false)}};
    f.queue->add(SendDirectEvents::make({anEvent({"x"}), anEvent({"y"})}, f.environment()));
    f.runQueue();
    EXPECT_TRUE(f.sent.empty());
    EXPECT_TRUE(f.scheduler->scheduled().empty());
}

TEST(SendDirectEvents, SuccessSendsExactlyTheSampledEventsOnce) {
    Fixture f;
    f.fail = false;
    // "x" and "z" do not match the category rule and fall through to the standard rule, which lets
    // them pass. "y" is decided by the first rule and left out, so the send holds x and z in their
    // old order.
    f.stored = SetupResponse{5, {SamplingRule::categories({{"y", false}}), SamplingRule::standard(true)}};
    f.queue->add(SendDirectEvents::make({anEvent({"x"}), anEvent({"y"}), anEvent({"z"})}, f.environment()));
    f.runQueue();
    ASSERT_EQ(f.sent.size(), 1u);
    ASSERT_EQ(f.sent[0].size(), 2u);
    EXPECT_EQ(f.sent[0][1].categories, std::vector<std::string>{"z"});
    // A successful send schedules no retry.
    EXPECT_TRUE(f.scheduler->scheduled().empty());
}

}  // namespace
}  // namespace tinglet
