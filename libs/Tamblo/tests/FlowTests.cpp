// The start flow of the live client, against the sandbox's makers' backend
// wherever a request is made.
#include "SetupTestSupport.hpp"

#include "platform/concurrency/MainExecutor.hpp"
#include "platform/core/ResetHooks.hpp"

namespace tamblo::test {
namespace {

using Strings = std::vector<std::string>;
using Kind = tinglet::TrackedCall::Kind;

// Category lists are compared as a whole, element by element. This one marks both ends of the
// setup, and the started and completed kinds tell the two apart.
const Strings setupEvent{"tamblo", "start", "tamblo_setup"};
const Strings genericError{"tamblo", "start", "vantor_generic_error"};
const Strings timeoutExpired{"tamblo", "start", "vantor_timeout_expired"};
const Strings cachedFallback{"tamblo", "start", "vantor_request_failed_fallback_on_cached_response"};

class FlowTest : public SetupTest {
protected:
    // The container is kept in `built`, so that status() and the tests look at the same one the
    // client drives. Each call replaces it with a fresh container.
    Tamblo<Settings> client() {
        built = container();
        return flow::liveClient<Settings>(built);
    }
    Tamblo<Settings>::Completion completion() {
        return [this]() -> platform::Task<void> {
            // A counter and not a flag, so that a completion called twice shows up as 2.
            ++completions;
            completedOnMain = platform::MainExecutor::isMainThread();
            co_return;
        };
    }
    void start(Parameters p) {
        client().start(std::move(p), completion());
    }
    bool runUntilCompleted() {
        // Moves the clock when it has to, unlike runUntilIdle(): a pending time-out can end the
        // wait here but stays pending there. Several tests use that difference to look at the
        // state before the time-out.
        return world.runUntil([this] { return completions > 0; });
    }
    AppSetupStatus status() {
        // Works only after start(): `built` is null before it, and the container stops the program
        // when asked for a state manager it has not built.
        auto manager = world.run(built->getStateManager());
        return world.run(manager->state()).internalState.appSetup.stepStatuses.appSetupStatus();
    }
    std::size_t countTracked(const Strings& categories) const {
        const auto events = tracked();
        return static_cast<std::size_t>(std::count(events.begin(), events.end(), categories));
    }
    std::size_t setupRequests() const {
        std::size_t n = 0;
        for (const auto& request : sandbox->receivedRequests()) n += request.path == "/v2/users/setup";
        return n;
    }
    /// A new launch of the app on the same device.
    void relaunch() {
        // Work left from the old launch is drained before the hooks reset the process state, and
        // the transport, the sandbox's trust and the main bundle are set up again after them.
        // Stored data is kept, so a response cached by the first launch is there for the second.
        // The new recorder contents, nimbl and counter make later counts cover the new launch
        // alone.
        world.runUntilIdle();
        platform::runResetHooks();
        platform::net::setTransport(platform::net::makeCurlTransport());
        sandbox.trust();
        useMainBundle();
        recorder->clear();
        nimbl = std::make_shared<RecordingNimbl>();
        completions = 0;
    }

    // Gives one entry for each update that carries the attribute, so the size tells how often it
    // was sent and an empty result that it was not sent.
    std::vector<brasko::JSONValue> installedBeforeUpdates() const {
        std::vector<brasko::JSONValue> out;
        for (const auto& update : nimbl->userInfo()) {
            if (auto found = update.find("installed_before_nimbl"); found != update.end()) {
                out.push_back(found->second.jsonValue());
            }
        }
        return out;
    }

    std::shared_ptr<Container> built;
    int completions = 0;
    bool completedOnMain = false;
};

TEST_F(FlowTest, ADisabledBackendIsReadyWithoutARequest) {
    start(parameters(false));
    ASSERT_TRUE(runUntilCompleted());
    world.runUntilIdle();
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(completedOnMain);
    const auto actions = nimbl->actionNames();
    EXPECT_EQ(count(actions, "app_setup_started"), 1u);
    EXPECT_EQ(count(actions, "app_setup_completed"), 1u);
    EXPECT_EQ(count(actions, "used_default_settings"), 0u);
    EXPECT_EQ(tracked(Kind::started), std::vector<Strings>{setupEvent});
    EXPECT_EQ(tracked(Kind::completed), std::vector<Strings>{setupEvent});
    std::vector<std::optional<std::string>> operations;
    for (const auto& call : recorder->calls()) {
        if (call.event.categories == setupEvent) operations.push_back(call.operationID);
    }
    ASSERT_EQ(operations.size(), 2u);
    // The first identifier must be present, because two missing ones would also compare equal
    // below. The shared value is what ties the completed call to the started one.
    EXPECT_TRUE(operations[0]);
    EXPECT_EQ(operations[0], operations[1]);
    EXPECT_EQ(setupRequests(), 0u);
    EXPECT_EQ(status(), AppSetupStatus::ready());
}

TEST_F(FlowTest, AnAnswerWithinTheTimeOutEndsTheSetup) {
    start(parameters(true, SetupStrategy::skipAfter(5)));
    ASSERT_TRUE(runUntilCompleted());
    EXPECT_EQ(setupRequests(), 1u);
    // Ten seconds is well past the limit of five. A time-out still running would fire here and
    // show up as a fallback report or as default settings.
    world.advance(std::chrono::seconds(10));  // the time-out was cancelled
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(tracked().empty());  // no fallback report
    EXPECT_EQ(count(nimbl->actionNames(), "used_default_settings"), 0u);
    EXPECT_EQ(status(), AppSetupStatus::ready());
    const auto exposed = world.run(world.run(built->getStateManager())->state());
    EXPECT_TRUE(exposed.vantorSetupResponse);  // followed from the backend client
}

TEST_F(FlowTest, AFailedAttemptWithACachedResponseEndsTheSetupAtOnce) {
    start(parameters(true, SetupStrategy::blocking()));
    ASSERT_TRUE(runUntilCompleted());  // the first launch caches a response

    relaunch();
    // The sandbox now expects a different key from the one the client sends. A blocking setup has
    // no time limit, so only the cached response can end this launch.
    sandbox->setSetting("makers.quillet_key", "another-key");  // every request is refused
    start(parameters(true, SetupStrategy::blocking()));
    ASSERT_TRUE(runUntilCompleted());
    EXPECT_EQ(countTracked(cachedFallback), 1u);
    EXPECT_EQ(countTracked(genericError), 0u);
    EXPECT_EQ(count(nimbl->actionNames(), "used_default_settings"), 0u);
    EXPECT_EQ(status(), AppSetupStatus::ready());
}

TEST_F(FlowTest, WithoutAnAnswerOrACacheTheTimeOutEndsWithTheDefaults) {
    sandbox->setSetting("makers.quillet_key", "another-key");
    start(parameters(true, SetupStrategy::skipAfter(5)));
    // The clock stands still here, so the first attempt has failed while the five seconds have not
    // begun to run out. That makes the failed state visible before the completion.
    world.runUntilIdle();
    const auto failing = status();
    ASSERT_TRUE(std::holds_alternative<AppSetupStatus::Failed>(failing.value));
    EXPECT_EQ(completions, 0);

    ASSERT_TRUE(runUntilCompleted());
    // Attempts may be repeated until the limit, so the number of errors is open, whereas the
    // time-out expires exactly once.
    EXPECT_GE(countTracked(genericError), 1u);
    EXPECT_EQ(countTracked(timeoutExpired), 1u);
    EXPECT_EQ(count(nimbl->actionNames(), "used_default_settings"), 1u);
    // Falling back on the defaults also counts as ready: the failed state seen above does not
    // outlast the time-out.
    EXPECT_EQ(status(), AppSetupStatus::ready());
    const auto exposed = world.run(built->getStateManager());
    EXPECT_EQ(world.run(exposed->state()).exposedState().settings, Settings::defaultSettings());
    auto tamblo = flow::liveClient<Settings>(built);
    EXPECT_EQ(world.run(tamblo.currentState()).settings, Settings::defaultSettings());
}

TEST_F(FlowTest, AFailedAttemptThenAnAnswerGoesFromFailedToReady) {
    sandbox->setSetting("makers.quillet_key", "another-key");
    // An hour leaves the time-out out of play, so the completion has to come from a repeated
    // attempt. The test does not start the client a second time.
    start(parameters(true, SetupStrategy::skipAfter(3600)));
    world.runUntilIdle();
    ASSERT_TRUE(std::holds_alternative<AppSetupStatus::Failed>(status().value));
    const auto errorText = std::get<AppSetupStatus::Failed>(status().value).error.localizedDescription();
    EXPECT_FALSE(errorText.empty());

    sandbox->setSetting("makers.quillet_key", sandboxKey);
    ASSERT_TRUE(runUntilCompleted());
    world.runUntilIdle();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(status(), AppSetupStatus::ready());
    EXPECT_EQ(countTracked(timeoutExpired), 0u);
    EXPECT_GE(countTracked(genericError), 1u);
}

TEST_F(FlowTest, ARefusedTimeOutDoesNotWaitForTheBackend) {
    struct Case {
        std::int64_t seconds;
        std::optional<platform::Clock::duration> wait;
    };
    // An empty result means no limit, as for the blocking strategy, while zero means not waiting
    // at all. Negative numbers and the largest 64-bit value give zero, so a limit that can't be
    // used ends the wait at once and does not turn into an endless one.
    for (const auto& c : std::vector<Case>{{5, std::chrono::seconds(5)},
                                           {0, platform::Clock::duration::zero()},
                                           {-1, platform::Clock::duration::zero()},
                                           {std::numeric_limits<std::int64_t>::max(), platform::Clock::duration::zero()}}) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(flow::timeoutOf(SetupStrategy::skipAfter(c.seconds)), c.wait);
    }
    EXPECT_EQ(flow::timeoutOf(SetupStrategy::blocking()), std::nullopt);

    sandbox->setSetting("makers.quillet_key", "another-key");
    start(parameters(true, SetupStrategy::skipAfter(-1)));
    world.runUntilIdle();
    EXPECT_EQ(completions, 1);  // no clock moved
    EXPECT_EQ(countTracked(timeoutExpired), 1u);
}

TEST_F(FlowTest, TheWatcherCompletesWhenReadyCameBeforeIt) {
    auto manager = std::make_shared<StateManager<Settings>>(tinglet::Tinglet::noop(),
                                                            persistence::Storage<TambloState<Settings>>::empty());
    // The step is ready before anyone watches, so no later change will come. The watcher has to
    // look at the current state first, or it would wait for good.
    world.run(flow::setBackendStep(manager, StepStatus::ready()));
    const auto analytics = Analytics::live(NimblWrapper::live(nimbl), tinglet::Tinglet::recording(recorder));
    world.run(flow::watchCompletion<Settings>(manager, analytics, "OP", completion()));
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(tracked(Kind::completed), std::vector<Strings>{setupEvent});
}

TEST_F(FlowTest, TheInstalledBeforeAttributeComesFromTheReceipt) {
    struct Case {
        const char* version;
        bool before;
    };
    // The comparison is strict: 632 is before 633, and 633 itself is not. Text that is no integer,
    // such as "1.0", gives true here, whereas the originalAppVersion strategy reports an error for
    // it.
    for (const auto& c : std::vector<Case>{{"632", true}, {"+632", true}, {"633", false}, {"", true}, {"1.0", true}}) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(flow::installedBeforeNimbl(c.version, 633), c.before);
    }

    originalVersion = "632";
    start(parameters(false));
    ASSERT_TRUE(runUntilCompleted());
    world.runUntilIdle();
    const auto updates = installedBeforeUpdates();
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0], brasko::JSONValue::bool_(true));

    relaunch();
    // The same failure has two outcomes: the user attribute is left out here, while the flag
    // handed to nimbl when it is built becomes true, as the container tests show.
    originalVersion.reset();  // the reader fails: nothing is sent
    start(parameters(false));
    ASSERT_TRUE(runUntilCompleted());
    world.runUntilIdle();
    EXPECT_TRUE(installedBeforeUpdates().empty());
}

}  // namespace
}  // namespace tamblo::test
