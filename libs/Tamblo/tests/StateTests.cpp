// The setup state: statuses, the manager's stream and persistence failures,
// and the encrypted storage under "Tamblo".
#include <gtest/gtest.h>

#include <stdexcept>

#include "Persistence/StorageEncryption.hpp"
#include "Tamblo/StateManager.hpp"
#include "Tamblo/StateStorage.hpp"
#include "Tinglet/TingletRecorder.hpp"
#include "Vantor/AppSettings.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/JSONEncoder.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/testing/World.hpp"

namespace tamblo {
namespace {

using Settings = vantor::AppSettings;
using State = TambloState<Settings>;
using Manager = StateManager<Settings>;
using Response = vantor::SetupResponse<Settings>;
using Strings = std::vector<std::string>;

// 32 bytes, the key length of AES-256, with which the storage tests decrypt the stored bytes.
const std::string key32 = "0123456789abcdef0123456789abcdef";

// The responses differ just in this flag, so a test can tell them apart by comparing the exposed
// settings with Settings(true) or Settings(false).
Response responseWith(bool legalScreen) {
    return Response::makeDefault(Settings(legalScreen), brasko::JSONValue::object({}), false, false, {});
}

// A storage without memory: a read throws or finds nothing, and never returns what was written. A
// failing write throws before the push, so the list holds successful writes alone.
persistence::Storage<State> memoryStorage(std::shared_ptr<std::vector<State>> written, bool readThrows = false,
                                          bool writeThrows = false) {
    return persistence::Storage<State>(
        [readThrows]() -> std::optional<State> {
            if (readThrows) throw platform::Error("NSCocoaErrorDomain", 260);
            return std::nullopt;
        },
        [written, writeThrows](const State& state) {
            if (writeThrows) throw platform::Error("NSCocoaErrorDomain", 640);
            written->push_back(state);
        });
}

TEST(SetupStatus, FollowsTheBackendStep) {
    const AppSetupError error = AppSetupError::vantorError(std::make_exception_ptr(platform::Error("Test", 7)));
    EXPECT_EQ(Statuses{StepStatus::failed(error)}.appSetupStatus(), AppSetupStatus::failed(error));
    // A loading step is expected to give a progress of exactly 0.0.
    EXPECT_EQ(Statuses{StepStatus::loading()}.appSetupStatus(), AppSetupStatus::loading(0.0));
    EXPECT_EQ(Statuses{StepStatus::ready()}.appSetupStatus(), AppSetupStatus::ready());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // and the rest of the text is left open.
    EXPECT_EQ(error.localizedDescription().rfind("Error: Error Domain=Test Code=7", 0), 0u);
}

TEST(SetupState, ExposesTheHeldSettingsElseTheDefaultsAndWritesOnlyAnEmptyInternalState) {
    State state;
    EXPECT_EQ(state.exposedState().settings, Settings::defaultSettings());
    // Both the response and the step status are filled in, so the empty object expected below
    // shows that neither is written.
    state.vantorSetupResponse = responseWith(false);
    state.internalState.appSetup.stepStatuses.vantor = StepStatus::ready();
    EXPECT_EQ(state.exposedState().settings, Settings(false));
    EXPECT_EQ(platform::JSONEncoder().encodeToString(state), R"({"internalState":{}})");

    // The unknown key "x" must be ignored, and the missing response must read as absent rather
    // than fail.
    const auto decoded = platform::JSONDecoder().decode<State>(platform::Data::fromString(R"({"internalState":{},"x":1})"));
    EXPECT_FALSE(decoded.vantorSetupResponse);
    EXPECT_EQ(decoded.internalState, InternalState{});
    // One text lacks internalState, the other has a number where an object belongs; both have to
    // throw instead of giving a default state.
    for (const char* text : {R"({})", R"({"internalState":3})"}) {
        SCOPED_TRACE(text);
        EXPECT_ANY_THROW(platform::JSONDecoder().decode<State>(platform::Data::fromString(text)));
    }
}

// Managers made within one test share the recorder and the list of written states, so counts add
// up across them.
class StateManagerTest : public ::testing::Test {
protected:
    std::shared_ptr<Manager> make(bool readThrows = false, bool writeThrows = false) {
        return std::make_shared<Manager>(tinglet::Tinglet::recording(recorder),
                                         memoryStorage(written, readThrows, writeThrows));
    }
    // Runs the update to its end before returning, so successive calls reach the manager in the
    // order written in the test.
    void setVantor(Manager& manager, StepStatus status) {
        world.run(manager.updateInternalState([status](InternalState& internal) {
            internal.appSetup.stepStatuses.vantor = status;
        }));
    }
    // Holds the stream by reference, so the stream must outlive the task; drain() meets this by
    // running the task to its end at once.
    static platform::Task<std::optional<State>> nextOf(Manager::Stream& stream) { co_return co_await stream.next(); }
    /// The next `count` states of the stream.
    static std::vector<State> drain(platform::test::World& world, Manager::Stream& stream, std::size_t count) {
        std::vector<State> out;
        // Asks for no more than count states, and returns fewer if the stream ends early. Callers
        // therefore assert the size before they index.
        for (std::size_t i = 0; i < count; ++i) {
            auto next = world.run(nextOf(stream));
            if (!next) break;
            out.push_back(*next);
        }
        return out;
    }

    platform::test::World world;
    std::shared_ptr<tinglet::TingletRecorder> recorder = std::make_shared<tinglet::TingletRecorder>();
    std::shared_ptr<std::vector<State>> written = std::make_shared<std::vector<State>>();
};

TEST_F(StateManagerTest, StartsFromTheDefaultStateAndReportsAFailedRead) {
    auto quiet = make();
    EXPECT_EQ(world.run(quiet->state()).internalState, InternalState{});
    // Finding nothing stored is not a failure, so nothing is reported. The single call expected
    // below also relies on this, because both managers use one recorder.
    EXPECT_TRUE(recorder->calls().empty());

    auto failedRead = make(true);
    EXPECT_FALSE(world.run(failedRead->state()).vantorSetupResponse);
    const auto calls = recorder->calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].event.severity, tinglet::DebugEvent::Severity::error);
    EXPECT_EQ(calls[0].event.categories, (Strings{"tamblo", "state_manager", "persistence", "reading_state_failed"}));
    EXPECT_EQ(calls[0].event.description, "Failed to read the persisted state");
    // The code 260 of the error thrown by memoryStorage, as text.
    EXPECT_EQ(calls[0].event.errorCode, "260");
}

TEST_F(StateManagerTest, AFailedWriteIsReportedPerUpdateAndTheNewStateStays) {
    auto manager = make(false, true);
    setVantor(*manager, StepStatus::ready());
    setVantor(*manager, StepStatus::loading());
    setVantor(*manager, StepStatus::ready());
    const auto calls = recorder->calls();
    // Three updates give three reports: a repeated failure is neither merged nor silenced.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].event.categories.back(), "writing_state_failed");
    EXPECT_EQ(calls[2].event.description, "Failed to persist the state");
    // The state in memory follows the last update even though no write succeeded.
    EXPECT_EQ(world.run(manager->state()).internalState.appSetup.stepStatuses.vantor, StepStatus::ready());
}

TEST_F(StateManagerTest, SubscribersGetTheUpdatesAfterTheyRegisteredInOrder) {
    auto manager = make();
    // Taken before the first update and read after both, so the stream has to keep the states that
    // arrive in between.
    auto early = manager->stateStream();
    const AppSetupError error = AppSetupError::vantorError(std::make_exception_ptr(std::runtime_error("down")));
    setVantor(*manager, StepStatus::failed(error));
    setVantor(*manager, StepStatus::ready());
    const auto first = drain(world, early, 2);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].internalState.appSetup.stepStatuses.appSetupStatus(), AppSetupStatus::failed(error));
    EXPECT_EQ(first[1].internalState.appSetup.stepStatuses.appSetupStatus(), AppSetupStatus::ready());
    // One write for each of the two updates.
    EXPECT_EQ(written->size(), 2u);

    auto late = manager->stateStream();
    // Lets the new subscription settle before the next update, which it must not miss.
    world.runUntilIdle();
    setVantor(*manager, StepStatus::loading());
    const auto second = drain(world, late, 1);
    ASSERT_EQ(second.size(), 1u);  // not the two before it
    EXPECT_EQ(second[0].internalState.appSetup.stepStatuses.vantor, StepStatus::loading());
}

TEST_F(StateManagerTest, FollowsTheBackendClientsCacheAndStream) {
    auto manager = make();
    auto states = manager->stateStream();
    // With the cached response the settings run true, false, true, false, so a skipped or swapped
    // neighbour would show in the order.
    auto pending = std::make_shared<std::vector<Response>>(std::vector<Response>{
        responseWith(false), responseWith(true), responseWith(false)});
    using Client = vantor::Vantor<Settings>;
    Client client(
        [] { return std::optional<Response>(responseWith(true)); },
        [pending] {
            // Takes responses from the front of the shared list; an empty optional ends the
            // sequence once all three are gone.
            return vantor::PullSequence<Response>{[pending]() -> platform::Task<std::optional<Response>> {
                if (pending->empty()) co_return std::nullopt;
                Response next = pending->front();
                pending->erase(pending->begin());
                co_return next;
            }};
        },
        [](const Response&) {}, [](const platform::Data&) {}, [](const std::optional<platform::URL>&) {},
        [](vantor::HTTPRequest) -> platform::Task<std::any> { co_return std::any(); },
        []() -> platform::Task<Response> { co_return responseWith(true); });
    world.run(manager->observe(client));
    // Lets work still queued after observe() finish, so that the final state and the number of
    // writes are settled before they are checked.
    world.runUntilIdle();
    const auto seen = drain(world, states, 4);
    ASSERT_EQ(seen.size(), 4u);  // the cached response, then three from the stream
    EXPECT_EQ(seen[0].exposedState().settings, Settings(true));
    EXPECT_EQ(seen[3].exposedState().settings, Settings(false));
    // The manager ends on the last streamed response, not on the cached one, whose setting is
    // true.
    EXPECT_EQ(world.run(manager->state()).exposedState().settings, Settings(false));
    EXPECT_EQ(written->size(), 4u);
}

class StateStorageTest : public ::testing::Test {
protected:
    // Reads the raw bytes past the storage under test, so the tests see what was really saved.
    std::optional<platform::Data> stored() const { return platform::UserDefaults::standard()->data("Tamblo"); }
    platform::test::World world;
};

TEST_F(StateStorageTest, TheStoredBytesAreTheEncryptedEmptyInternalState) {
    auto storage = StateStorage::tamblo<Settings>(key32);
    State state;
    state.vantorSetupResponse = responseWith(false);
    storage.set(state);
    // set() merely queues the write; without this the bytes would not be there yet.
    world.runUntilIdle();
    const auto bytes = stored();
    ASSERT_TRUE(bytes);
    // Decrypts without going through StateStorage, which pins the stored format itself and not
    // just that set() and get() agree with each other.
    const auto plain = persistence::StorageEncryption::decrypt(*bytes, platform::Data::fromString(key32),
                                                               platform::Data::fromString(std::string(16, '\0')),
                                                               cryptalis::Encryption::Algorithm::AES256);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->view(), R"({"internalState":{}})");
    ASSERT_TRUE(storage.get());
    // The response set above does not survive the round trip, since the stored JSON leaves it out.
    EXPECT_FALSE(storage.get()->vantorSetupResponse);
}

TEST_F(StateStorageTest, AKeyThatIsNot32BytesStoresAndReadsNothing) {
    // One byte short and one byte long, 31 and 33.
    for (const std::string& key : {key32.substr(1), key32 + "x"}) {
        SCOPED_TRACE(key.size());
        auto storage = StateStorage::tamblo<Settings>(key);
        storage.set(State{});
        world.runUntilIdle();
        EXPECT_FALSE(stored());
        EXPECT_FALSE(storage.get());
    }
    // Here the key is right but the bytes were never encrypted; get() has to return nothing
    // instead of throwing.
    platform::UserDefaults::standard()->set(platform::PropertyList(platform::Data::fromString("not encrypted")), "Tamblo");
    EXPECT_FALSE(StateStorage::tamblo<Settings>(key32).get());
}

TEST_F(StateStorageTest, OfFiveFastWritesOnTheStorageQueueTheLastLands) {
    auto storage = StateStorage::tamblo<Settings>(key32);
    storage.set(State{});
    EXPECT_FALSE(stored());  // queued, not yet written
    world.runUntilIdle();
    EXPECT_TRUE(stored());

    // Which values land, seen through a medium that records them.
    auto written = std::make_shared<std::vector<State>>();
    // Uses the scheduler of the real storage, so the batching seen here runs on the same schedule.
    auto batched = memoryStorage(written).batching(StateStorage::writeScheduler());
    std::vector<State> states(5);
    for (std::size_t i = 0; i < states.size(); ++i) {
        // States 0, 2 and 4 hold a response, and only that of state 4 has the setting true. States
        // 1 and 3 hold none, so the last state can be told from the other four.
        if (i % 2 == 0) states[i].vantorSetupResponse = responseWith(i == 4);
        batched.set(states[i]);
    }
    world.runUntilIdle();
    ASSERT_FALSE(written->empty());
    // How many writes are merged is left open; between one and five may land, as long as the last
    // is state 4.
    EXPECT_LE(written->size(), 5u);
    ASSERT_TRUE(written->back().vantorSetupResponse);
    EXPECT_EQ(written->back().exposedState().settings, Settings(true));
}

}  // namespace
}  // namespace tamblo
