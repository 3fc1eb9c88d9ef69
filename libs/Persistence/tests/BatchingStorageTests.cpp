/*
 * Drives the batching form, mostly against an in-memory medium, on a queue whose jobs wait for
 * world.runUntilIdle(), so each test chooses what is still pending when it looks. The medium's
 * list of writes shows which values were collapsed or skipped. Two tests build the manager
 * directly, to control when a write finishes or to send from inside one. The last two cover user
 * defaults across a moved container and the logging form.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Persistence/Storage.hpp"
#include "platform/combine/PassthroughSubject.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/core/ResetHooks.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/testing/World.hpp"

using namespace persistence;
using platform::combine::AnyScheduler;

namespace {

// The medium: remembers the value and every write that reached it.
struct Medium {
    std::optional<std::string> value;
    std::vector<std::string> writes;
    int failuresLeft = 0;
    std::shared_ptr<platform::DispatchQueue> expectedQueue;

    Storage<std::string> storage() {
        // The closures capture this, so the medium has to outlive the storages made from it,
        // including the flush done when a batching storage is released.
        return Storage<std::string>([this] { return value; },
                                    [this](const std::string& v) {
                                        if (expectedQueue) {
                                            EXPECT_TRUE(expectedQueue->isCurrent());
                                        }
                                        // A failing write throws before anything is recorded, so
                                        // it shows up neither in writes nor in value.
                                        if (failuresLeft > 0) {
                                            --failuresLeft;
                                            throw StorageError::Encryption::cannotEncryptData();
                                        }
                                        writes.push_back(v);
                                        value = v;
                                    });
    }
};

class BatchingStorageTest : public ::testing::Test {
protected:
    platform::test::World world;
    std::shared_ptr<platform::DispatchQueue> queue = platform::DispatchQueue::make("legal.storage");
    Medium medium;
};

TEST_F(BatchingStorageTest, ABurstWritesTheFirstAndTheLastValueOnTheQueue) {
    medium.expectedQueue = queue;
    auto storage = medium.storage().batching(AnyScheduler::on(queue));
    // A takes sequence 1 and goes to the drain; B, C and D only replace the waiting value, ending
    // at sequence 4. The drain writes 1, finds 4 > 1 and writes D next.
    for (auto v : {"A", "B", "C", "D"}) storage.set(v);
    EXPECT_TRUE(medium.writes.empty());          // set returned without touching the medium
    EXPECT_EQ(storage.get(), std::nullopt);      // reads do not see waiting values
    world.runUntilIdle();
    EXPECT_EQ(medium.writes, (std::vector<std::string>{"A", "D"}));
    EXPECT_EQ(storage.get(), "D");
}

TEST_F(BatchingStorageTest, AFailingWriteIsSwallowedAndLaterWritesGoOn) {
    auto storage = medium.storage().batching(AnyScheduler::on(queue));
    storage.set("old");
    world.runUntilIdle();
    medium.failuresLeft = 1;
    // The error is caught inside the queued write, which still finishes, so the draining ends and
    // the next set can schedule a new drain.
    EXPECT_NO_THROW(storage.set("lost"));
    world.runUntilIdle();
    EXPECT_EQ(storage.get(), "old");
    storage.set("new");
    world.runUntilIdle();
    EXPECT_EQ(storage.get(), "new");
    EXPECT_EQ(medium.writes, (std::vector<std::string>{"old", "new"}));
}

TEST_F(BatchingStorageTest, FlushWritesTheNewestValueAndOlderOnesNeverFollow) {
    auto storage = medium.storage().batching(AnyScheduler::on(queue));
    storage.set("A");  // on its way to the queue
    storage.set("B");
    storage.set("C");  // waiting
    // A, B and C have sequences 1, 2 and 3. The flush records 3 as written, so the queued drain
    // finds 1 <= 3, finishes without a write, and then skips C the same way.
    storage.flush();
    EXPECT_EQ(medium.writes, std::vector<std::string>{"C"});
    world.runUntilIdle();  // the queue still holds A: it must not overwrite C
    EXPECT_EQ(medium.writes, std::vector<std::string>{"C"});
    EXPECT_EQ(storage.get(), "C");

    storage.set("D");
    world.runUntilIdle();
    storage.flush();  // nothing pending: no extra write
    EXPECT_EQ(medium.writes, (std::vector<std::string>{"C", "D"}));
}

TEST_F(BatchingStorageTest, ReleasingTheStorageWritesTheNewestWaitingValue) {
    {
        auto storage = medium.storage().batching(AnyScheduler::on(queue));
        storage.set("A");
        storage.set("B");
    }
    // The flush on release has written sequence 2 by now. The queued job holds the core only
    // weakly and A is sequence 1, so running it adds nothing.
    EXPECT_EQ(medium.writes, std::vector<std::string>{"B"});
    world.runUntilIdle();
    EXPECT_EQ(medium.writes, std::vector<std::string>{"B"});
    EXPECT_EQ(medium.value, "B");
}

TEST_F(BatchingStorageTest, FlushAllReachesEveryLiveBatchingStorage) {
    Medium other;
    auto first = medium.storage().batching(AnyScheduler::on(queue));
    auto second = other.storage().batching(AnyScheduler::on(platform::DispatchQueue::make("vantor.storage")));
    first.set("1");
    second.set("2");
    // Both values were already handed to a drain but not written. A flush compares with what was
    // written, not with what was taken, so it still writes them.
    BatchingStorageManager<std::string>::flushAll();
    EXPECT_EQ(medium.value, "1");
    EXPECT_EQ(other.value, "2");
    world.runUntilIdle();  // the values already on their way are not written again
    EXPECT_EQ(medium.writes, std::vector<std::string>{"1"});
}

TEST_F(BatchingStorageTest, FlushPassesThroughTheWrappingForms) {
    // withDefault adds a layer that forwards the flush; readOnly(false) returns the storage as it
    // is.
    auto storage = medium.storage().batching(AnyScheduler::on(queue)).withDefault("none").readOnly(false);
    storage.set("x");
    storage.flush();
    EXPECT_EQ(medium.value, "x");
    world.runUntilIdle();
    EXPECT_EQ(medium.writes, std::vector<std::string>{"x"});
}

// Counts what is scheduled, and passes it on to the queue.
struct CountingScheduler final : platform::combine::Scheduler {
    explicit CountingScheduler(std::shared_ptr<platform::combine::Scheduler> inner) : inner(std::move(inner)) {}
    void schedule(Action action) override {
        ++scheduled;
        inner->schedule(std::move(action));
    }
    void schedule(platform::Clock::time_point date, Action action) override {
        ++scheduled;
        inner->schedule(date, std::move(action));
    }
    std::shared_ptr<platform::combine::Scheduler> inner;
    int scheduled = 0;
};

TEST_F(BatchingStorageTest, ABurstSchedulesOneDrainWhichWritesTheFirstAndTheNewestValue) {
    auto counting = std::make_shared<CountingScheduler>(AnyScheduler::on(queue).base());
    auto storage = medium.storage().batching(AnyScheduler(counting));
    // Only the first send finds no drain running and schedules one; the other 99 update the
    // waiting value, from sequence 2 up to 100.
    for (int i = 0; i < 100; ++i) storage.set(std::to_string(i));
    EXPECT_EQ(counting->scheduled, 1);  // the callers scheduled one drain between them
    world.runUntilIdle();
    EXPECT_EQ(medium.writes, (std::vector<std::string>{"0", "99"}));
    EXPECT_EQ(counting->scheduled, 1);  // the synchronous write was followed in the same job
    // The drain ended when nothing newer was waiting, so this send has to schedule another.
    storage.set("100");
    world.runUntilIdle();
    EXPECT_EQ(medium.writes, (std::vector<std::string>{"0", "99", "100"}));
    EXPECT_EQ(counting->scheduled, 2);
}

TEST_F(BatchingStorageTest, TheNextValueWaitsUntilTheWritesPublisherHasFinished) {
    std::vector<std::string> written;
    // Stays open until the test finishes it, which keeps the first write in flight.
    auto done = std::make_shared<platform::combine::PassthroughSubject<std::string>>();
    BatchingStorageManager<std::string> manager(AnyScheduler::on(queue), [&](const std::string& value) {
        written.push_back(value);
        return platform::combine::eraseToAnyPublisher(done);
    });
    manager.send("A");
    world.runUntilIdle();
    manager.send("B");
    manager.send("C");
    world.runUntilIdle();
    EXPECT_EQ(written, std::vector<std::string>{"A"});  // A's write has not finished
    // The drain has already returned, so this completion takes the next value, C at sequence 3,
    // and schedules a new drain. B was replaced while waiting.
    done->send(platform::combine::Completion::finished);
    world.runUntilIdle();
    EXPECT_EQ(written, (std::vector<std::string>{"A", "C"}));
}

// A burst reuses the waiting value's memory; a value a write is reading is
// never that one: sends made while it is written leave it as it was.
TEST_F(BatchingStorageTest, SendsDuringAWriteLeaveTheValueBeingWrittenAlone) {
    std::vector<std::string> written;
    // The write closure is created before the manager exists, so it reaches it through a pointer
    // set before the first send.
    BatchingStorageManager<std::string>* self = nullptr;
    BatchingStorageManager<std::string> manager(AnyScheduler::on(queue), [&](const std::string& value) {
        const std::string before = value;
        if (written.empty()) {
            // Sending from inside a write works because acceptCopy takes mutex_ and not
            // writeMutex_, which the write holds. B gets new memory, since the drain's entry still
            // shares A's; C and D then overwrite B's in place.
            for (auto v : {"B", "C", "D"}) self->send(v);
        }
        EXPECT_EQ(value, before);
        written.push_back(value);
        return platform::combine::eraseToAnyPublisher(std::make_shared<platform::combine::Empty<std::string>>(true));
    });
    self = &manager;
    manager.send("A");
    world.runUntilIdle();
    for (auto v : {"E", "F", "G"}) manager.send(v);
    world.runUntilIdle();
    EXPECT_EQ(written, (std::vector<std::string>{"A", "D", "E", "G"}));
}

// The app's path: a state written through the batching form into user
// defaults, the world moving before the queue ran. The late write stays out
// of the old container.
TEST_F(BatchingStorageTest, AValueStillQueuedWhenTheWorldMovesNeverLandsInTheOldContainer) {
    auto storage = ByteStorage::userDefaults("legal.state", platform::UserDefaults::standard()).batching(
        AnyScheduler::on(queue));
    storage.set(platform::Data::fromString("first"));
    world.runUntilIdle();
    const auto preferences = world.containerRoot() / "Library" / "Preferences";
    // Shows that a write does create the folder, without which the final check would prove
    // nothing.
    ASSERT_TRUE(std::filesystem::exists(preferences));
    storage.set(platform::Data::fromString("late"));

    const auto moved = world.containerRoot().parent_path() / "moved";
    std::filesystem::create_directories(moved);
    platform::setWorldPaths({moved, world.keychainRoot()});
    platform::runResetHooks();
    // Clears what the first write left, so a folder found at the end would have to come from the
    // late one.
    std::filesystem::remove_all(preferences);
    world.runUntilIdle();
    EXPECT_FALSE(std::filesystem::exists(preferences));
}

TEST(LoggedStorage, PrintsSuccessfulReadsAndWritesOnly) {
    platform::test::World world;
    auto logger = Logger<std::string>::print("legal.read", "legal.write");
    // A read that yields nothing still counts as successful and is printed.
    Storage<std::string>::empty().logged(logger).get();
    auto cell = std::make_shared<std::optional<std::string>>();
    auto logged = Storage<std::string>([cell] { return *cell; }, [cell](const std::string& v) { *cell = v; })
                      .logged(logger);
    logged.set("hello");
    logged.get();
    auto failing = Storage<std::string>([]() -> std::optional<std::string> { throw std::runtime_error("read"); },
                                        [](const std::string&) { throw std::runtime_error("write"); })
                       .logged(logger);
    // The inner call throws before the logger is reached, so neither failure adds a line to the
    // console.
    EXPECT_THROW(failing.get(), std::runtime_error);
    EXPECT_THROW(failing.set("x"), std::runtime_error);
    EXPECT_EQ(world.console().texts(), (std::vector<std::string>{"legal.read: nothing read", "legal.write: hello",
                                                                 "legal.read: hello"}));
}

}  // namespace
