// The client value: scoping, defaults, assertion and fatal reports, and the
// console, no-op and failing variants.
#include <gtest/gtest.h>

#include "Dependencies/DependencyValues.hpp"

#include "Tinglet/Tinglet.hpp"
#include "platform/core/Console.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/testing/World.hpp"

namespace tinglet {
namespace {

using brasko::JSONValue;
using Severity = DebugEvent::Severity;

// One call site serves the whole file; no expectation below looks at its values.
const CallSite site{"File.swift", "f()", 3};

/// A client whose every field records what it is given, in one journal.
struct Journal {
    // Holds the order of direct track, persist and assert calls. Events from the operation helpers
    // go into the events list without leaving a step here.
    std::vector<std::string> steps;
    std::vector<DebugEvent> events;
    std::vector<std::string> assertions;

    // The closures capture this, so the journal must outlive its clients and stay where it is.
    // Clients made by repeated calls write into the same lists.
    Tinglet client() {
        return Tinglet(
            [this](const DebugEvent& e, const CallSite&) {
                steps.push_back("track");
                events.push_back(e);
            },
            [this](const std::string& message, const CallSite&) {
                steps.push_back("persist");
                // Ends the persist step by throwing FatalError, which the fatal error test catches
                // to read the message.
                platform::fatalError(message);
            },
            [this](const std::string& message, const CallSite&) {
                steps.push_back("assert");
                assertions.push_back(message);
            },
            FailableOperations::live([this](const DebugEvent& e, const CallSite&) { events.push_back(e); },
                                     TimingCache::live()),
            ManualFailableOperations::live([this](const DebugEvent& e, const CallSite&) { events.push_back(e); }, {},
                                           [] { return std::string("T"); }, zntchronel::TimeProvider::live()),
            SecretMenuHelpers::noop());
    }
};

// A minimal argument for pullbackCategory: a client scoped with it puts "sample" before the
// event's own categories.
struct Sample {
    std::string category = "sample";
};

// The scope added first ends up outermost. Through pullback a and then b, an event with category x
// arrives as a, b, x. The operation helpers take on the same scope and append their phase, here
// "started", at the end.
TEST(Tinglet, PullbacksComposeOutermostFirstForEventsAndOperations) {
    Journal journal;
    auto scoped = journal.client().pullback({"a"}).pullback({"b"});
    scoped.track(DebugEvent(Severity::info, {"x"}), site);
    scoped.failableOperations.trackStarted(DebugEvent(Severity::info, {"op"}), "1", site);
    auto token = scoped.manualFailableOperations.trackStarted(DebugEvent(Severity::info, {"m"}), site);
    // Stops the test here if an event is missing, since the lines below index into the list.
    ASSERT_EQ(journal.events.size(), 3u);
    EXPECT_EQ(journal.events[0].categories, (std::vector<std::string>{"a", "b", "x"}));
    EXPECT_EQ(journal.events[1].categories, (std::vector<std::string>{"a", "b", "op", "started"}));
    EXPECT_EQ(journal.events[2].categories, (std::vector<std::string>{"a", "b", "m", "started"}));

    // A separate journal, so that index 0 is the event scoped by category.
    Journal byCategory;
    byCategory.client().pullbackCategory(Sample{}).track(DebugEvent(Severity::info, {"x"}), site);
    EXPECT_EQ(byCategory.events[0].categories, (std::vector<std::string>{"sample", "x"}));
}

// The start goes through the scoped client and the completion through its base, whose event spells
// out the scope as lib, op. Both therefore name the same operation, and the completion can report
// the start only if the two clients look into one timing cache.
TEST(Tinglet, ScopedClientSharesTheTimingCacheOfItsBase) {
    Journal journal;
    auto base = journal.client();
    auto scoped = base.pullback({"lib"});
    scoped.failableOperations.trackStarted(DebugEvent(Severity::info, {"op"}), std::nullopt, site);
    base.failableOperations.trackCompleted(DebugEvent(Severity::info, {"lib", "op"}), std::nullopt, site);
    // The last event is the completion; its count of 1 is the operation started through the scoped
    // client.
    EXPECT_EQ(journal.events.back().info.at("failable_operation_concurrent_count"), JSONValue(1));
}

// An entry of the event itself beats a default with the same key, so "k" is "own" in the first
// event and "default" in the second. The counting provider shows that values are computed per
// event, not once when the client is made.
TEST(Tinglet, WithDefaultsEventValueWinsAndProvidersRunOncePerEvent) {
    Journal journal;
    int calls = 0;
    // The provider returns 1, 2 and so on, so a stored value or a second run for one event would
    // show up in "n".
    auto client = journal.client().withDefaults(
        Providers{{"k", [] { return JSONValue("default"); }}, {"n", [&calls] { return JSONValue(++calls); }}});
    client.track(DebugEvent(Severity::info, {"x"}, std::nullopt, std::nullopt, {{"k", "own"}}), site);
    client.track(DebugEvent(Severity::info, {"x"}), site);
    EXPECT_EQ(journal.events[0].info.at("k"), JSONValue("own"));
    EXPECT_EQ(journal.events[1].info.at("k"), JSONValue("default"));
    EXPECT_EQ(journal.events[0].info.at("n"), JSONValue(1));
    EXPECT_EQ(journal.events[1].info.at("n"), JSONValue(2));
    // Checked before the operation below, which goes through the same defaults.
    EXPECT_EQ(calls, 2);

    client.failableOperations.trackStarted(DebugEvent(Severity::info, {"op"}), std::nullopt, site);
    EXPECT_EQ(journal.events.back().info.at("k"), JSONValue("default"));
    // The overload with plain values instead of providers, reached here through a manual
    // operation. It writes into the same journal, so its event is again the last one.
    auto fixed = journal.client().withDefaults(DebugEvent::Info{{"app", "q"}});
    fixed.manualFailableOperations.trackStarted(DebugEvent(Severity::info, {"m"}), site);
    EXPECT_EQ(journal.events.back().info.at("app"), JSONValue("q"));
}

// The hook receives the message with the info appended as text, while the event keeps the bare
// message as its description and the info as separate entries. That way the description stays the
// same whatever values the info holds. The scope lands before "assertion_failure", and the hook
// runs first.
TEST(Tinglet, AssertionFailureCallsTheHookBeforeTrackingTheBareMessage) {
    Journal journal;
    journal.client().pullback({"lib"}).assertionFailure("cached_setup_response_missing", {{"a", 1}}, site);
    EXPECT_EQ(journal.steps, (std::vector<std::string>{"assert", "track"}));
    EXPECT_EQ(journal.assertions[0], "cached_setup_response_missing with info: [\"a\": 1]");
    const auto& event = journal.events[0];
    EXPECT_EQ(event.severity, Severity::critical);
    EXPECT_EQ(event.categories, (std::vector<std::string>{"lib", "assertion_failure"}));
    EXPECT_EQ(event.description, "cached_setup_response_missing");
    EXPECT_FALSE(event.errorCode);
    EXPECT_EQ(event.info, (DebugEvent::Info{{"a", 1}}));
}

// The event has to be tracked before the persist step, because that step does not return: anything
// tracked after it would be lost.
TEST(Tinglet, FatalErrorTracksThenPersistsAndStops) {
    Journal journal;
    try {
        journal.client().fatalError("boom", {}, site);
        // Reached only if fatalError comes back to its caller, which it must not do.
        FAIL() << "returned";
    } catch (const platform::FatalError& error) {
        EXPECT_EQ(error.message(), "boom");
    }
    EXPECT_EQ(journal.steps, (std::vector<std::string>{"track", "persist"}));
    EXPECT_EQ(journal.events[0].categories, std::vector<std::string>{"fatal_error"});
    EXPECT_EQ(journal.events[0].severity, Severity::critical);
}

TEST(Tinglet, ConsolePrintsExactlyOneLinePerReport) {
    // Collects console lines for as long as it is in scope, so the whole output can be compared.
    platform::console::Capture capture;
    auto client = Tinglet::console("[P]");
    DebugEvent event(Severity::warning, {"a"}, "d", std::nullopt, {{"note", "first\nsecond\r\tthird"}});
    client.track(event, site);
    client.assertionFailureClosure("oops", site);
    // A line feed in an info text is printed escaped: still one line.
    EXPECT_EQ(capture.texts(), (std::vector<std::string>{
                                   "[P] Tinglet track: DebugEvent(severity: warning, categories: [\"a\"], description: "
                                   "Optional(\"d\"), errorCode: nil, info: [\"note\": \"first\\nsecond\\r\\tthird\"])",
                                   "[P] Tinglet assertionFailureClosure: oops"}));
    // Leaves the crash call's own line as the sole content for the next comparison.
    capture.clear();
    // The console line names the call but leaves out its message, unlike the assertion line above.
    EXPECT_THROW(client.waitForEventsPersistenceAndCrash("secret message", site), platform::FatalError);
    EXPECT_EQ(capture.texts(), std::vector<std::string>{"[P] Tinglet waitForEventsPersistenceAndCrash"});
}

// Walks one container through three states: live with nothing set, which stops; test with nothing
// set, which yields a client that reports its use; and a client set explicitly, which is then used
// in the live context too.
TEST(TingletKey, IsTheClientsEntryInTheDependencyContainer) {
    platform::test::World world;
    auto& values = dependencies::DependencyValues::current();
    EXPECT_THROW(tinglet::tinglet(values), platform::FatalError) << "a live run must set the client";

    std::vector<std::string> reports;
    // Replaces the global reporter with one that writes into a local list; the previous one is
    // kept and put back at the end, before that list goes away.
    const auto previous = setUnimplementedReporter([&](const std::string& message) { reports.push_back(message); });
    dependencies::setCurrentContext(dependencies::DependencyContext::test);
    tinglet::tinglet(values).assertionFailureClosure("from the test value", site);
    EXPECT_EQ(reports, std::vector<std::string>{"Tinglet.assertionFailureClosure(from the test value)"});

    auto recorder = std::make_shared<TingletRecorder>();
    setTinglet(values, Tinglet::recording(recorder));
    EXPECT_TRUE(values.contains<Tinglet>());
    // Back in the context where the lookup threw at the start; now it finds the client that was
    // set.
    dependencies::setCurrentContext(dependencies::DependencyContext::live);
    tinglet::tinglet(values).track(DebugEvent(Severity::info, {"set"}), site);
    EXPECT_EQ(recorder->calls().size(), 1u);
    // Still the one report from before: the recording client does not go through the reporter.
    EXPECT_EQ(reports.size(), 1u);
    setUnimplementedReporter(previous);
}

// Covers a scoped helper as well, since pullback on a no-op record must give one that is just as
// silent. Calls that return something answer with an empty token, no value or an empty text.
TEST(Tinglet, NoopDropsEverything) {
    platform::console::Capture capture;
    const auto& client = Tinglet::noop();
    client.track(DebugEvent(Severity::info, {"a"}), site);
    client.assertionFailure("x", {}, site);
    client.failableOperations.pullback({"a"}).trackStarted(DebugEvent(Severity::info, {"a"}), std::nullopt, site);
    EXPECT_EQ(client.manualFailableOperations.trackStarted(DebugEvent(Severity::info, {"a"}), site), "");
    EXPECT_FALSE(client.secretMenuHelpers.setupResponseFormatted());
    EXPECT_EQ(client.secretMenuHelpers.userInfoFormatted(), "");
    EXPECT_TRUE(capture.lines().empty());
    // Dropping everything does not extend to this call: it still stops instead of returning.
    EXPECT_THROW(client.waitForEventsPersistenceAndCrash("m", site), platform::FatalError);
}

// Redirects reports of unimplemented calls into a list for one test. The reporter is global and
// its closure points at the fixture, so it has to be restored in TearDown before the fixture is
// destroyed.
class FailingClient : public ::testing::Test {
protected:
    void SetUp() override {
        previous = setUnimplementedReporter([this](const std::string& m) { messages.push_back(m); });
    }
    void TearDown() override { setUnimplementedReporter(previous); }
    std::vector<std::string> messages;
    UnimplementedReporter previous;
};

// Pins the report texts: a missing id prints as nothing after "id: ", a null error as "nil" and a
// present one as "Optional(bad)". The operation messages show the event without "scope", whereas
// track, further down, shows it with the scope added.
TEST_F(FailingClient, ReportsTheExactMessages) {
    auto client = Tinglet::failing().pullback({"scope"});
    DebugEvent event(Severity::info, {"a"});
    const auto error = std::make_exception_ptr(std::runtime_error("bad"));
    client.assertionFailureClosure("m", site);
    client.failableOperations.trackStarted(event, std::nullopt, site);
    client.failableOperations.trackFailed(event, "id", error, site);
    client.failableOperations.trackCanceled(event, "id", site);
    EXPECT_EQ(client.manualFailableOperations.trackStarted(event, site), "");
    client.manualFailableOperations.trackFailed("tok", nullptr, site);
    client.manualFailableOperations.trackCompleted("tok", site);
    EXPECT_FALSE(client.secretMenuHelpers.setupResponseFormatted());
    EXPECT_EQ(client.secretMenuHelpers.userInfoFormatted(), "");
    client.secretMenuHelpers.presentUserID();
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "Tinglet.assertionFailureClosure(m)",
                            "FailableOperations.trackStarted(" + event.debugDescription() + ", id: )",
                            "FailableOperations.trackFailed(" + event.debugDescription() +
                                ", id: id, error: Optional(bad))",
                            "FailableOperations.trackCanceled(" + event.debugDescription() + ", id: id)",
                            "ManualFailableOperations.trackStarted(" + event.debugDescription() + ")",
                            "ManualFailableOperations.trackFailed(tok, nil)",
                            "ManualFailableOperations.trackCompleted(tok)",
                            "SecretMenuHelpers.setupResponseFormatted()",
                            "SecretMenuHelpers.userInfoFormatted()",
                            "SecretMenuHelpers.presentUserID()",
                        }));
    messages.clear();
    client.track(event, site);
    // The event as it looks after the pullback, built by hand to give the expected text.
    DebugEvent scoped(Severity::info, {"scope", "a"});
    EXPECT_EQ(messages, std::vector<std::string>{"Tinglet.track(" + scoped.debugDescription() + ")"});
    messages.clear();
    // The call is reported first and then still throws, so both effects are checked.
    EXPECT_THROW(client.waitForEventsPersistenceAndCrash("bye", site), platform::FatalError);
    EXPECT_EQ(messages, std::vector<std::string>{"Tinglet.waitForEventsPersistenceAndCrash(bye)"});
}

// A record built from its four phase closures alone has nothing to derive a scoped or defaulted
// copy from, so both calls answer with the failing record. The given closures stay untouched, and
// the two completions leave two messages.
TEST_F(FailingClient, RecordsBuiltWithoutPullbackAnswerTheFailingRecord) {
    int tracked = 0;
    auto phase = [&](const DebugEvent&, const std::optional<std::string>&, const CallSite&) { ++tracked; };
    FailableOperations operations(phase, phase,
                                  [&](const DebugEvent&, const std::optional<std::string>&, const std::exception_ptr&,
                                      const CallSite&) { ++tracked; },
                                  phase);
    operations.pullback({"x"}).trackCompleted(DebugEvent(Severity::info, {"a"}), std::nullopt, site);
    operations.withDefaults({}).trackCompleted(DebugEvent(Severity::info, {"a"}), std::nullopt, site);
    EXPECT_EQ(tracked, 0);
    EXPECT_EQ(messages.size(), 2u);
}

// The user ID is coded as an object with an id field, not as a bare string. This is the form the
// live client looks for first in the secrets storage, so changing it would make stored records
// unreadable.
TEST(Tinglet, UserIDCodesAsARecord) {
    Tinglet::UserID user{*platform::UUID::fromString("11111111-2222-3333-4444-555555555555")};
    EXPECT_EQ(platform::JSONEncoder().encodeToString(user), R"({"id":"11111111-2222-3333-4444-555555555555"})");
    EXPECT_EQ(platform::JSONDecoder().decode<Tinglet::UserID>(std::string_view(R"({"id":"11111111-2222-3333-4444-555555555555"})")).id,
              user.id);
}

}  // namespace
}  // namespace tinglet
