// The queue manager over real locked files, with a test queue, a test
// scheduler and a scripted service.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "Tinglet/Diagnostics.hpp"
#include "Tinglet/EventsManager.hpp"
#include "Tinglet/SendDirectEvents.hpp"
#include "ZNTChronel/TestQueue.hpp"
#include "ZNTChronel/TestScheduler.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/foundation/JSONDecoder.hpp"
#include "platform/foundation/JSONEncoder.hpp"

#include <cmath>

namespace tinglet {
namespace {

namespace fs = std::filesystem;
using brasko::JSONValue;
using Events = std::vector<DebugEventWithMetadata>;

// The ID that make() uses unless a test plays a second process.
const auto processID = *platform::UUID::fromString("AAAAAAAA-0000-0000-0000-000000000001");

// Thrown by the last input in make(), at the point where the caller of a crash would otherwise
// wait, so the test gets control back.
struct WaitingForCrash {};

// Runs the manager against real files but with hand-driven time and work: operations run when a
// test runs the queue, and timers fire when it advances the scheduler. Managers made by one
// fixture share the files, queue and service, which lets two of them stand for two processes.
class EventsManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process ID and test name make the directory unique, so tests running side by side do
        // not touch each other's files.
        dir = fs::temp_directory_path() / ("tinglet-em-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        // Pending operations are cancelled before the files they would use are removed.
        queue->cancelAll();
        fs::remove_all(dir);
    }

    std::string path(const char* name) const { return (dir / name).string(); }
    EventsManager::EventsStorage eventsStorage() const { return EventsManager::EventsStorage::live(path("events")); }
    FileStorage<EventsManager::ProcessID> processStorage() const {
        return FileStorage<EventsManager::ProcessID>::live(path("process"));
    }
    FileStorage<SetupResponse> setupStorage() const { return FileStorage<SetupResponse>::live(path("setup")); }

    // A service that follows the fixture's switches. The set-up answers with setupAnswer, or with
    // a 503 while that is unset; uploads are recorded and succeed unless uploadFails is set.
    TingletAPIManager api() {
        return TingletAPIManager{
            [this]() -> TingletAPIManager::SetupResult {
                ++setupCalls;
                if (setupAnswer) return DecodedSetupResponse{*setupAnswer, {}};
                return std::unexpected(RequestExecutor::Error::unsuccessfulResponse(503, std::nullopt));
            },
            [this](const Events& events, bool shouldSample) -> TingletAPIManager::SendResult {
                // An empty batch leaves no trace, so the size of sent counts uploads that carried
                // events.
                if (events.empty()) return {};
                // Recorded before the failure is decided, so a failed upload is counted as well.
                sent.push_back(events);
                sampleFlags.push_back(shouldSample);
                if (uploadFails) return std::unexpected(RequestExecutor::Error::unsuccessfulResponse(500, std::nullopt));
                return {};
            }};
    }

    // The process ID and the file's cap can be varied; the rest comes from the fixture.
    // Constructing a manager already queues two operations, which wait until the test runs them.
    EventsManager make(platform::UUID process = processID, std::int64_t maximum = 10000) {
        return EventsManager::make(EventsManager::Inputs{
            countingReads(eventsStorage()), processStorage(), setupStorage(), api(), queue, scheduler,
            zntchronel::TimeProvider{[this] { return platform::Date::withTimeIntervalSince1970(now); },
                                     [] { return platform::Calendar::current(); }},
            UserInfo::make([] { return false; }, [] { return std::map<std::string, std::int64_t>{}; }),
            [this] {
                platform::UUID::Bytes bytes{};
                // Counts up from 1 in the last two bytes, so generated IDs are predictable and
                // differ from one another for the first 65535.
                bytes[14] = static_cast<std::uint8_t>(++ids >> 8);
                bytes[15] = static_cast<std::uint8_t>(ids);
                return platform::UUID(bytes);
            },
            InfoProviders{{"meta", [] { return JSONValue("m"); }}}, process, 100, maximum, Backoff::exponential(counters),
            platform::DispatchTimeInterval::seconds(5), [this] { return sendWithoutSetup; },
            [] { throw WaitingForCrash{}; }});
    }

    /// The storage as it is, counting how often the list is read back.
    EventsManager::EventsStorage countingReads(EventsManager::EventsStorage storage) {
        // Wraps the storage so that reading the list raises eventReads while the other operations
        // pass through. An append leaves the count alone and a rewrite raises it, which is how
        // tests tell them apart. The helper stored() uses the plain storage and is not counted.
        return EventsManager::EventsStorage{[this, storage](bool blocking, const EventsManager::EventsStorage::Body& body) {
            return storage._withExclusiveAccess(blocking, [&](MutexFileHandler<Events>& handler) {
                MutexFileHandler<Events> counted = handler;
                counted.read = [this, read = handler.read] {
                    ++eventReads;
                    return read();
                };
                return body(counted);
            });
        }};
    }

    // The raw content, to check that appending leaves the same bytes as encoding the whole list at
    // once.
    std::string fileBytes() const {
        std::ifstream in(path("events"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Shortens events to their first category, which the numbered events use as a name.
    static std::vector<std::string> names(const Events& events) {
        std::vector<std::string> out;
        for (const auto& event : events) out.push_back(event.categories.empty() ? "" : event.categories[0]);
        return out;
    }

    // Loops until the queue is empty, not for a fixed count, because a running operation can queue
    // further ones. Timers do not fire here.
    void runQueue() {
        while (!queue->isEmpty()) queue->runNext();
    }

    // A missing list reads as an empty one, so the result does not show whether the file exists.
    Events stored() {
        return eventsStorage().withExclusiveAccess(true, [](auto& h) { return h.read(); }).value_or(Events{});
    }
    void store(const Events& events) {
        eventsStorage().withExclusiveAccess(true, [&](auto& h) { h.write(events); });
    }
    // Number i yields category "n" plus i, with i stored big-endian in the last four ID bytes: 258
    // ends in 01 02. The leading 0xEE keeps these IDs apart from generated ones, which start with
    // zero. The same number gives the same ID on each call.
    static Events numbered(int count, int first = 0) {
        Events events;
        for (int i = 0; i < count; ++i) {
            DebugEventWithMetadata e;
            platform::UUID::Bytes bytes{};
            bytes[0] = 0xEE;
            bytes[12] = static_cast<std::uint8_t>((first + i) >> 24);
            bytes[13] = static_cast<std::uint8_t>((first + i) >> 16);
            bytes[14] = static_cast<std::uint8_t>((first + i) >> 8);
            bytes[15] = static_cast<std::uint8_t>(first + i);
            e.id = platform::UUID(bytes);
            e.categories = {"n" + std::to_string(first + i)};
            events.push_back(e);
        }
        return events;
    }
    /// A manager whose start-up has run: this process uploads.
    EventsManager started() {
        auto manager = make();
        runQueue();
        sent.clear();  // the set-up's own report
        sampleFlags.clear();
        // A successful set-up leaves its report in the events file instead, so that is removed too
        // and the test starts without stored events.
        fs::remove(path("events"));
        return manager;
    }

    fs::path dir;
    std::shared_ptr<zntchronel::TestQueue> queue = std::make_shared<zntchronel::TestQueue>();
    std::shared_ptr<zntchronel::TestScheduler> scheduler = zntchronel::TestScheduler::make();
    // Handed to the manager's backoff and kept here, so tests can read the number of failures.
    std::shared_ptr<Backoff::Counters> counters = std::make_shared<Backoff::Counters>();
    // Unset means that the set-up request fails.
    std::optional<SetupResponse> setupAnswer;
    bool uploadFails = false;
    // Read through a closure at the time of a pass, so a test may change it after the manager is
    // made.
    bool sendWithoutSetup = false;
    int setupCalls = 0;
    int eventReads = 0;
    int ids = 0;
    double now = 1000;
    std::vector<Events> sent;
    // Runs parallel to sent: entry i is the flag that went with batch i.
    std::vector<bool> sampleFlags;
};

// The process ID has to be in place before the set-up runs, since uploading depends on it. The
// file starts with text that is not JSON, so the write must also cope with undecodable content.
TEST_F(EventsManagerTest, ConstructionWritesTheProcessIDBeforeTheSetUp) {
    { std::ofstream(path("process")) << "not json"; }
    make();
    ASSERT_EQ(queue->count(), 2u);
    EXPECT_TRUE(std::dynamic_pointer_cast<EventsManager::WriteProcessID>(queue->operations()[0]));
    EXPECT_TRUE(std::dynamic_pointer_cast<EventsManager::Setup>(queue->operations()[1]));
    // Runs the first operation alone; the set-up request must not have been made yet.
    queue->runNext();
    EXPECT_EQ(setupCalls, 0);
    auto id = processStorage().withExclusiveAccess(true, [](auto& h) { return h.read(); });
    ASSERT_TRUE(id);
    EXPECT_EQ(id->id, processID);
}

// Unusable content must not block new events. An empty file, a cut-off array and valid JSON of the
// wrong shape are each replaced by a list with just the new event, and so is a missing file.
TEST_F(EventsManagerTest, AnEmptyMissingOrUndecodableFileEndsUpHoldingJustTheNewEvent) {
    auto manager = started();
    for (const char* content : {"", "[{\"broken\":", "{}"}) {
        SCOPED_TRACE(content);
        { std::ofstream(path("events"), std::ios::trunc) << content; }
        manager.addEvent(numbered(1)[0]);
        runQueue();
        auto events = stored();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].id, numbered(1)[0].id);
        EXPECT_EQ(events[0].info.at("meta"), JSONValue("m"));
    }
    fs::remove(path("events"));
    manager.addEvent(numbered(1, 7)[0]);
    runQueue();
    EXPECT_EQ(stored().size(), 1u);
}

// With 10000 stored events, n0 to n9999, one more makes 10001, so n0 is dropped and n1 becomes the
// first.
TEST_F(EventsManagerTest, TheCapDropsOnlyTheOldest) {
    auto manager = started();
    store(numbered(10000));
    auto extra = numbered(1, 10000)[0];
    extra.info["meta"] = "own";  // a meta entry replaces the event's own
    manager.addEvent(extra);
    runQueue();
    auto events = stored();
    ASSERT_EQ(events.size(), 10000u);
    EXPECT_EQ(events.front().id, numbered(1, 1)[0].id);
    EXPECT_EQ(events.back().id, extra.id);
    EXPECT_EQ(events.back().info.at("meta"), JSONValue("m"));
}

// While an add operation waits in the queue, later adds join it instead of queueing their own. The
// last two events therefore land in the first operation although sendNextBatch was called before
// them, and one run writes all 32.
TEST_F(EventsManagerTest, ABurstOfAddsIsWrittenTogetherInOrder) {
    auto manager = started();
    for (const auto& event : numbered(30)) manager.addEvent(event);
    manager.sendNextBatch();
    for (const auto& event : numbered(2, 30)) manager.addEvent(event);
    EXPECT_EQ(queue->count(), 2u);  // one add operation, then the batch send
    queue->runNext();
    auto events = stored();
    ASSERT_EQ(events.size(), 32u);
    EXPECT_EQ(events[29].categories, std::vector<std::string>{"n29"});
    EXPECT_EQ(events[31].categories, std::vector<std::string>{"n31"});
    // The batch send finds no set-up answer and no permission to go without one, so the 32 events
    // stay in the file.
    runQueue();
    manager.addEvent(numbered(1, 32)[0]);  // the next add queues a new operation
    EXPECT_EQ(queue->count(), 1u);
    runQueue();
    EXPECT_EQ(stored().size(), 33u);
}

// Once the manager has written the file itself, later adds go onto its end without reading the
// list back. The result must match, byte for byte, what encoding the whole list would give.
TEST_F(EventsManagerTest, SteadyAddsAppendInPlaceAndTheFileStaysTheEncodedArray) {
    auto manager = started();
    for (const auto& event : numbered(3)) {
        manager.addEvent(event);
        runQueue();
    }
    EXPECT_EQ(eventReads, 1);  // only the first add, into a missing file, reads the list
    for (const auto& event : numbered(2, 3)) manager.addEvent(event);
    runQueue();
    auto poisoned = numbered(1, 99)[0];
    poisoned.info["ratio"] = std::nan("");  // cannot be encoded: the add fails, the file stays as it was
    // The failure is reported directly to the service, not through the file, so the stored list
    // shows no sign of it.
    manager.addEvent(poisoned);
    runQueue();
    ASSERT_EQ(sent.size(), 1u);  // the failure, sent directly
    EXPECT_EQ(sent[0][0].categories, (std::vector<std::string>{"tinglet_meta", "file_system", "adding_event"}));
    manager.addEvent(numbered(1, 5)[0]);
    runQueue();

    const auto events = stored();
    EXPECT_EQ(names(events), (std::vector<std::string>{"n0", "n1", "n2", "n3", "n4", "n5"}));
    EXPECT_EQ(events[5].info.at("meta"), JSONValue("m"));
    EXPECT_EQ(fileBytes(), platform::JSONEncoder().encodeToString(events));
    // Still 1: the failed add did not cost the manager its ability to append without reading.
    EXPECT_EQ(eventReads, 1);
}

/// How many stamps of the events file pass before the next one fails
/// (negative: none fails).
int stampsBeforeFault = -1;
// Fails once and then disarms itself. Starting from 1, the first stamp passes and lowers the count
// to 0, the second throws and leaves -1, and from then on stamps pass again.
void faultyStamp() {
    if (stampsBeforeFault >= 0 && stampsBeforeFault-- == 0) throw platform::Error("NSPOSIXErrorDomain", EIO);
}

// A stamp failure may cost the append shortcut but not the event. Reads happen for n0 (missing
// file), n1 (no stamp after n0), n3 (no stamp after n2) and n4 (its check fails); n2 is appended
// without one. That gives the expected four.
TEST_F(EventsManagerTest, AnAddWhoseFileCannotBeExaminedBeforeOrAfterTheWriteStillSucceeds) {
    auto manager = started();
    // Installs the hook on construction and restores it on destruction, so other tests are
    // unaffected however this one ends.
    struct RestoreHook {
        LockedFile::StampHook previous = LockedFile::setStampHookForTesting(&faultyStamp);
        ~RestoreHook() {
            LockedFile::setStampHookForTesting(previous);
            stampsBeforeFault = -1;
        }
    } restore;

    stampsBeforeFault = 0;  // a rewrite examines the file only after writing it
    manager.addEvent(numbered(1)[0]);
    runQueue();
    manager.addEvent(numbered(1, 1)[0]);  // rewritten again, now examined
    runQueue();
    stampsBeforeFault = 1;  // the append's check passes; the examination after its write fails
    manager.addEvent(numbered(1, 2)[0]);
    runQueue();
    manager.addEvent(numbered(1, 3)[0]);  // without the shortcut: the list is read and rewritten
    runQueue();
    stampsBeforeFault = 0;  // the append's check fails: the list is read and rewritten
    manager.addEvent(numbered(1, 4)[0]);
    runQueue();

    EXPECT_TRUE(sent.empty());  // no failure was reported
    const auto events = stored();
    EXPECT_EQ(names(events), (std::vector<std::string>{"n0", "n1", "n2", "n3", "n4"}));
    EXPECT_EQ(fileBytes(), platform::JSONEncoder().encodeToString(events));
    EXPECT_EQ(eventReads, 4);
}

// The append shortcut holds only while the file is as the manager left it. Each case changes the
// file between two adds of one manager; the next add must keep what is still readable, put n50
// last and leave a well-formed array.
TEST_F(EventsManagerTest, AWriterInBetweenIsRespected) {
    sendWithoutSetup = true;
    auto manager = started();
    // Made second, so its ID is the one in the process file and it is the one allowed to send a
    // batch below.
    auto otherProcess = make(*platform::UUID::fromString("CCCCCCCC-0000-0000-0000-000000000003"));
    runQueue();
    sent.clear();
    struct Case {
        const char* name;
        std::function<void()> intrude;
        std::vector<std::string> expected;  // after the intrusion and one more add ("n50")
    };
    const std::vector<Case> cases = {
        {"another process appends", [&] { otherProcess.addEvent(numbered(1, 40)[0]); runQueue(); },
         {"n10", "n11", "n12", "n40", "n50"}},
        {"damaged at the same length within one tick of the file clock",
         [&] {
             // The same length and the restored modification time mean that these two cannot give
             // the change away.
             const auto changed = fs::last_write_time(path("events"));
             {
                 std::fstream file(path("events"), std::ios::in | std::ios::out | std::ios::binary);
                 // Overwrites the last two bytes, which close the last event and the array. That
                 // breaks n12 and leaves n10 and n11 whole.
                 file.seekp(-2, std::ios::end);
                 file << "xx";
             }
             fs::last_write_time(path("events"), changed);
         },
         {"n10", "n11", "n50"}},  // the whole events before the damage are kept
        {"the file replaced", [&] { fs::remove(path("events")); store(numbered(2, 30)); }, {"n30", "n31", "n50"}},
        {"a batch sent by the other process", [&] { otherProcess.sendNextBatch(); runQueue(); }, {"n50"}},
        {"the file emptied", [&] { fs::resize_file(path("events"), 0); }, {"n50"}},
        {"the file damaged", [&] { std::ofstream(path("events"), std::ios::app) << "x"; },
         {"n10", "n11", "n12", "n50"}},
        {"an append cut short",
         [&] { fs::resize_file(path("events"), fs::file_size(path("events")) - 7); },
         {"n10", "n11", "n50"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again from a file holding n10, n11 and n12, appended by the manager.
        fs::remove(path("events"));
        for (const auto& event : numbered(3, 10)) {
            manager.addEvent(event);
            runQueue();
        }
        c.intrude();
        manager.addEvent(numbered(1, 50)[0]);
        runQueue();
        const auto events = stored();
        EXPECT_EQ(names(events), c.expected);
        EXPECT_EQ(fileBytes(), platform::JSONEncoder().encodeToString(events));
    }
}

// Three stored events plus three new ones make 6 against a cap of 4, so n0 and n1 go in one write.
// After that the file is full, and adding n6 pushes out n2.
TEST_F(EventsManagerTest, AtTheCapAnAddDropsTheOldestInsteadOfAppending) {
    auto manager = make(processID, 4);
    runQueue();
    // Set up by hand because started() does not take a cap; this removes what the start-up may
    // have stored.
    fs::remove(path("events"));
    for (const auto& event : numbered(3)) {
        manager.addEvent(event);
        runQueue();
    }
    for (const auto& event : numbered(3, 3)) manager.addEvent(event);  // 6 in a file of at most 4
    runQueue();
    EXPECT_EQ(names(stored()), (std::vector<std::string>{"n2", "n3", "n4", "n5"}));
    manager.addEvent(numbered(1, 6)[0]);
    runQueue();
    const auto events = stored();
    EXPECT_EQ(names(events), (std::vector<std::string>{"n3", "n4", "n5", "n6"}));
    EXPECT_EQ(fileBytes(), platform::JSONEncoder().encodeToString(events));
}

// Each pass takes at most 100 events from the front, so 250 leave as 100, 100 and 50, and the file
// ends up empty.
TEST_F(EventsManagerTest, PendingEventsLeaveInBatchesOldestFirst) {
    sendWithoutSetup = true;
    auto manager = started();
    store(numbered(250));
    for (int i = 0; i < 3; ++i) {
        manager.sendNextBatch();
        runQueue();
    }
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].size(), 100u);
    EXPECT_EQ(sent[1].size(), 100u);
    EXPECT_EQ(sent[2].size(), 50u);
    EXPECT_EQ(sent[0][0].categories, std::vector<std::string>{"n0"});
    EXPECT_EQ(sent[1][0].categories, std::vector<std::string>{"n100"});
    EXPECT_EQ(sent[2][49].categories, std::vector<std::string>{"n249"});
    for (const auto& batch : sent) {
        for (const auto& event : batch) {
            // The sender's process ID is added on upload; the stored events were written without
            // it.
            EXPECT_EQ(event.info.at("transmission_process_id"), JSONValue(processID.uuidString()));
        }
    }
    // There is no set-up answer here, so no rules were applied on this side and the flag asks the
    // service to sample.
    EXPECT_EQ(sampleFlags, (std::vector<bool>{true, true, true}));
    EXPECT_TRUE(stored().empty());
}

// With neither a set-up answer nor permission to send without one, a pass leaves the events in the
// file for later.
TEST_F(EventsManagerTest, WithoutAnAnswerNothingLeavesUnlessAllowed) {
    auto manager = started();
    store(numbered(3));
    manager.sendNextBatch();
    runQueue();
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(stored().size(), 3u);
}

// The rules drop n1, so two events are uploaded, but all three leave the file; otherwise n1 would
// be looked at again in each pass. The flag is false because sampling has already been done here.
TEST_F(EventsManagerTest, SampledOutEventsLeaveWithTheirBatch) {
    setupAnswer = SetupResponse{60, {SamplingRule::categories({{"n1", false}}), SamplingRule::standard(true)}};
    auto manager = started();
    store(numbered(3));
    manager.sendNextBatch();
    runQueue();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].size(), 2u);
    EXPECT_FALSE(sampleFlags[0]);
    EXPECT_TRUE(stored().empty());

    // Written straight into the storage: the next pass must take its rules from the file, not from
    // a copy kept since the set-up.
    setupStorage().withExclusiveAccess(true, [](auto& h) { h.write(SetupResponse{60, {}}); });
    store(numbered(3));
    manager.sendNextBatch();
    runQueue();
    EXPECT_EQ(sent.size(), 1u);  // an empty rule list sends nothing
    EXPECT_TRUE(stored().empty());
}

// A failed batch stays in the file and the failure is appended as an event of its own, making
// three. The next pass is skipped, and the one after it sends all three and resets the failure
// count.
TEST_F(EventsManagerTest, AFailedUploadKeepsTheBatchReportsItAndBacksOff) {
    sendWithoutSetup = true;
    auto manager = started();
    store(numbered(2));
    uploadFails = true;
    manager.sendNextBatch();
    runQueue();
    ASSERT_EQ(sent.size(), 1u);
    auto events = stored();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2].categories, (std::vector<std::string>{"tinglet_meta", "network", "send_next_batch", "failed"}));
    // The size of the batch that failed, not the number of events now in the file.
    EXPECT_EQ(events[2].info.at("chunk_size"), JSONValue(2));
    EXPECT_EQ(counters->failures, 1);

    manager.sendNextBatch();  // skipped
    runQueue();
    EXPECT_EQ(sent.size(), 1u);
    uploadFails = false;
    manager.sendNextBatch();
    runQueue();
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].size(), 3u);
    EXPECT_EQ(counters->failures, 0);
    EXPECT_TRUE(stored().empty());
}

// Neither case is an error: another process is in charge, or the lock is taken. The pass ends
// without an upload, a counted failure or a reported event.
TEST_F(EventsManagerTest, AnotherTransmissionProcessOrABusyLockEndsThePassQuietly) {
    sendWithoutSetup = true;
    auto manager = started();
    store(numbered(2));
    processStorage().withExclusiveAccess(true, [](auto& h) {
        h.write(EventsManager::ProcessID{*platform::UUID::fromString("BBBBBBBB-0000-0000-0000-000000000002")});
    });
    manager.sendNextBatch();
    runQueue();
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(counters->failures, 0);

    // Puts this process back in charge, so that the held lock is the only obstacle in the second
    // half.
    processStorage().withExclusiveAccess(true, [](auto& h) { h.write(EventsManager::ProcessID{processID}); });
    {
        // The pass must give up at once instead of waiting: the lock is released only after the
        // queue has run.
        LockedFile held(path("process"), true);  // as another process holding the lock
        manager.sendNextBatch();
        runQueue();
    }
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(counters->failures, 0);
    EXPECT_EQ(stored().size(), 2u);  // nothing reported
}

// Starting the second manager overwrites the process ID in the file, which ends uploading for the
// first. Both can still append, and the newer one sends the events of both under its own ID.
TEST_F(EventsManagerTest, OnlyTheLastStartedProcessUploadsWhileEveryProcessAppends) {
    sendWithoutSetup = true;
    auto older = started();
    auto newer = make(*platform::UUID::fromString("CCCCCCCC-0000-0000-0000-000000000003"));
    runQueue();
    sent.clear();
    // Clears what the second start-up may have stored, so that just the two events below are
    // counted.
    fs::remove(path("events"));
    older.addEvent(numbered(1, 1)[0]);
    newer.addEvent(numbered(1, 2)[0]);
    runQueue();
    older.sendNextBatch();
    runQueue();
    EXPECT_TRUE(sent.empty());
    newer.sendNextBatch();
    runQueue();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].size(), 2u);
    EXPECT_EQ(sent[0][0].info.at("transmission_process_id"), JSONValue("CCCCCCCC-0000-0000-0000-000000000003"));
}

// The answer's interval of 30 seconds sets the timer: a pass at time zero, none at 29.999 seconds
// and the next at exactly 30. The report of the set-up is stored like any event and leaves with
// the first pass.
TEST_F(EventsManagerTest, SetupSuccessStoresTheAnswerAndSendsAtOnceThenEveryInterval) {
    setupAnswer = SetupResponse{30, {SamplingRule::standard(true)}};
    auto manager = make();
    runQueue();
    auto storedAnswer = setupStorage().withExclusiveAccess(true, [](auto& h) { return h.read(); });
    EXPECT_EQ(storedAnswer, setupAnswer);
    auto events = stored();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].categories, (std::vector<std::string>{"tinglet_meta", "network", "setup", "completed"}));

    scheduler->advance(platform::DispatchTimeInterval::seconds(0));
    runQueue();
    ASSERT_EQ(sent.size(), 1u);  // at once
    // Gives the second pass something to send, as an empty batch would not be recorded.
    manager.addEvent(numbered(1)[0]);
    runQueue();
    scheduler->advance(platform::DispatchTimeInterval::milliseconds(29999));
    runQueue();
    EXPECT_EQ(sent.size(), 1u);
    scheduler->advance(platform::DispatchTimeInterval::milliseconds(1));
    runQueue();
    EXPECT_EQ(sent.size(), 2u);
}

// The request fails, but the stored answer gives an interval of 10 seconds, so sending starts as
// usual. The failure is reported through the events file and the set-up is not tried again.
TEST_F(EventsManagerTest, SetupFailureWithACachedAnswerUsesItsInterval) {
    setupStorage().withExclusiveAccess(true, [](auto& h) { h.write(SetupResponse{10, {SamplingRule::standard(true)}}); });
    auto manager = make();
    runQueue();
    auto events = stored();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].categories, (std::vector<std::string>{"tinglet_meta", "network", "setup", "failed"}));
    EXPECT_EQ(events[0].info.at("cached_setup_response_exists"), JSONValue(true));
    EXPECT_TRUE(events[0].info.contains("request_duration"));
    scheduler->advance(platform::DispatchTimeInterval::seconds(0));
    runQueue();
    EXPECT_EQ(sent.size(), 1u);  // at once
    manager.addEvent(numbered(1)[0]);
    scheduler->advance(platform::DispatchTimeInterval::seconds(10));
    runQueue();
    EXPECT_EQ(sent.size(), 2u);  // and 10 s later
    EXPECT_EQ(setupCalls, 1);    // no further attempt
}

// With no stored answer the report does not go through the events file but is queued as a direct
// send. The set-up is then retried after growing waits.
TEST_F(EventsManagerTest, SetupFailureWithoutACachedAnswerSendsDirectlyAndRetries) {
    make();
    // Runs the process ID write and the set-up one by one, so the direct send can be inspected
    // before it runs.
    queue->runNext();
    queue->runNext();
    ASSERT_EQ(queue->count(), 1u);
    auto direct = std::dynamic_pointer_cast<SendDirectEvents>(queue->operations()[0]);
    ASSERT_TRUE(direct);
    ASSERT_EQ(direct->debugEvents.size(), 1u);
    EXPECT_EQ(direct->debugEvents[0].info.at("cached_setup_response_exists"), JSONValue(false));
    runQueue();
    EXPECT_TRUE(stored().empty());  // never through the file

    std::vector<std::uint64_t> attempts;
    const auto start = scheduler->now().uptimeNanoseconds;
    // Jumps from timer to timer and notes the whole seconds since the start. Waits of 1, 3 and 7
    // seconds give attempts at 1, 4 and 11; with the first request that makes four calls.
    while (attempts.size() < 3 && scheduler->advanceToNext()) {
        runQueue();
        attempts.push_back((scheduler->now().uptimeNanoseconds - start) / 1'000'000'000);
    }
    EXPECT_EQ(attempts, (std::vector<std::uint64_t>{1, 4, 11}));  // 1, +3, +7
    EXPECT_EQ(setupCalls, 4);
}

// The request succeeds, but an interval that is too large, infinite, zero or negative cannot drive
// a timer. The answer is treated as a failed set-up, and the stored one must not be overwritten by
// it.
TEST_F(EventsManagerTest, AnUnusableIntervalIsRefusedAndTheCachedAnswerKept) {
    const SetupResponse cached{10, {SamplingRule::standard(true)}};
    setupStorage().withExclusiveAccess(true, [&](auto& h) { h.write(cached); });
    for (double interval : {1e300, std::numeric_limits<double>::infinity(), 0.0, -5.0}) {
        SCOPED_TRACE(interval);
        setupAnswer = SetupResponse{interval, {}};
        auto manager = make();
        runQueue();
        EXPECT_EQ(setupStorage().withExclusiveAccess(true, [](auto& h) { return h.read(); }), cached);
        const auto events = stored();
        // The file grows over the rounds, so the report of this round is the last event.
        EXPECT_EQ(events.back().info.at("cached_setup_response_exists"), JSONValue(true));
    }
    EXPECT_FALSE(EventsManager::periodMilliseconds(std::nan("")));
    EXPECT_EQ(EventsManager::periodMilliseconds(60), 60000);
    // Fractions of a millisecond are cut off: 0.0019 seconds are 1.9 ms, which gives 1.
    EXPECT_EQ(EventsManager::periodMilliseconds(0.0019), 1);
}

// The crash is queued behind the pending add, so the event reaches the file before the process
// stops. In the test the caller's wait is replaced by an exception, and running the queue then
// performs both operations.
TEST_F(EventsManagerTest, CrashStopsOnlyAfterEarlierAddsAreInTheFile) {
    auto manager = started();
    manager.addEvent(numbered(1)[0]);
    EXPECT_THROW(manager.waitForEventsPersistenceAndCrash("bye", CallSite{"F.swift", "f()", 9}), WaitingForCrash);
    std::size_t atCrash = 0;
    // Reads the file at the moment of the stop, then throws to get out of the operation without
    // ending the test process.
    platform::ScopedFatalHandler handler([&](const std::string& message) {
        atCrash = stored().size();
        throw platform::FatalError(message);
    });
    try {
        runQueue();
        FAIL() << "did not stop";
    } catch (const platform::FatalError& error) {
        EXPECT_EQ(error.message(), "F.swift:9: Fatal error: bye");
    }
    // The count taken inside the handler, which shows that the event was already stored when the
    // stop came.
    EXPECT_EQ(atCrash, 1u);
}

}  // namespace
}  // namespace tinglet
