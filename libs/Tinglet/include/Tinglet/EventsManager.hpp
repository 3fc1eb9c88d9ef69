#pragma once
// The engine behind the live client. Every tracked event is appended to a
// pending-events file that all processes of the application share; the one
// process whose id is in the process-id file (the last one started) uploads
// the oldest events in batches, sampled by the service's set-up rules, with
// a back-off after failed uploads. All work runs as operations on one serial
// queue; timers and delays only add operations.
//
// Adding an event: the meta entries are set over the event's info on the
// caller's thread and the event waits in memory for the add operation; an
// add operation is queued only when none is waiting already, and it writes
// every waiting event at once. Every operation queued after an add (a batch
// send, the crash) still runs after that event is in the file.
//
// The file always holds one compact JSON array, oldest first, as every
// process of the application reads it. An add appends in place when the
// file is still as this manager last left it (same file, length, change
// time and closing bytes): the closing "]" is overwritten with
// ",<event>...]", so an add costs the same whatever the file holds. When
// the file changed under it (another process, a batch removal, a damaged
// file) or the limit needs the oldest events dropped, the add reads the
// list and rewrites the whole file, as before. A list that does not decode
// (an append cut short by the process's death, or damage) is read as the
// whole events it starts with, so the rewrite keeps them.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Tinglet/CallSite.hpp"
#include "Tinglet/LockedFile.hpp"
#include "Tinglet/ThrowingOperation.hpp"
#include "platform/concurrency/DispatchTimeInterval.hpp"

namespace tinglet {

struct EventsManager {
    std::function<void(const DebugEventWithMetadata&)> addEvent;
    std::function<void()> sendNextBatch;
    /// Crashes once every operation added before it has run; never returns.
    std::function<void(const std::string& message, const CallSite&)> waitForEventsPersistenceAndCrash;

    /// The transmission process: {"id": <UUID>}.
    struct ProcessID {
        platform::UUID id;
        void encode(platform::Encoder& encoder) const;
        static ProcessID decode(platform::Decoder& decoder);
    };

    using EventsStorage = FileStorage<std::vector<DebugEventWithMetadata>>;

    struct Inputs {
        EventsStorage eventsStorage;
        FileStorage<ProcessID> processIDStorage;
        FileStorage<SetupResponse> setupResponseStorage;
        TingletAPIManager apiManager;
        std::shared_ptr<zntchronel::Queue> queue;
        std::shared_ptr<zntchronel::Scheduler> scheduler;
        zntchronel::TimeProvider timeProvider;
        UserInfo userInfo;
        IDGenerator idGenerator;
        InfoProviders metaInfoProviders;
        platform::UUID currentProcessID;
        std::int64_t batchSize = 100;
        std::int64_t maximumPendingEvents = 10000;
        Backoff backoff = Backoff::exponential();
        platform::DispatchTimeInterval defaultSendNextBatchInterval = platform::DispatchTimeInterval::seconds(5);
        std::function<bool()> shouldSendEventsWhenSetupResponseNotPresent = [] { return false; };
        /// How the crashing caller waits; forever unless a test says otherwise.
        std::function<void()> waitForever;
    };

    /// Builds the manager and queues the process-id write, then the set-up.
    static EventsManager make(Inputs inputs);

    /// The repeat period for a set-up interval in seconds: whole
    /// milliseconds, or nothing when it is not finite, below one
    /// millisecond or beyond the 64-bit range (such answers are refused).
    static std::optional<std::int64_t> periodMilliseconds(double seconds);

    class AddEvent;
    class SendNextBatch;
    class WriteProcessID;
    class Setup;
    class Crash;
};

/// What this manager's last add left in the events file: enough to tell
/// whether the file is still exactly that, and how many events it holds.
struct EventsFileMark {
    LockedFile::Stamp stamp;
    std::size_t count = 0;
    /// The file's last bytes (up to `tailLength`).
    std::string tail;
    static constexpr std::size_t tailLength = 512;
};

/// Events waiting for the add operation, and whether one is queued.
struct PendingEvents {
    std::mutex mutex;
    std::vector<DebugEventWithMetadata> events;
    bool operationQueued = false;
    /// Touched only by the add operations, which run one at a time.
    std::optional<EventsFileMark> mark;

    /// Keeps the event; true when the caller must queue an add operation.
    bool push(DebugEventWithMetadata event) {
        std::lock_guard lock(mutex);
        events.push_back(std::move(event));
        return !std::exchange(operationQueued, true);
    }
    std::vector<DebugEventWithMetadata> take() {
        std::lock_guard lock(mutex);
        operationQueued = false;
        return std::exchange(events, {});
    }
};

class EventsManager::AddEvent final : public ThrowingOperation {
public:
    AddEvent(std::shared_ptr<PendingEvents> pending, EventsStorage eventsStorage, std::int64_t maximumPendingEvents,
             Environment environment);
    void execute() override;

    std::shared_ptr<PendingEvents> pending;
    EventsStorage eventsStorage;
    std::int64_t maximumPendingEvents;

private:
    bool appendInPlace(LockedFile& file, const std::vector<DebugEventWithMetadata>& events);
    void rewrite(MutexFileHandler<std::vector<DebugEventWithMetadata>>& handler,
                 std::vector<DebugEventWithMetadata> events);
    /// After a write that succeeded but left the file unexamined.
    void forgetMark(const platform::Error& error);
};

class EventsManager::SendNextBatch final : public ThrowingOperation, public Failable {
public:
    struct Parts {
        EventsStorage eventsStorage;
        FileStorage<ProcessID> currentProcessIDStorage;
        FileStorage<SetupResponse> setupResponseStorage;
        TingletAPIManager apiManager;
        std::function<void(const DebugEventWithMetadata&)> addEvent;
        zntchronel::TimeProvider timeProvider;
        IDGenerator idGenerator;
        InfoProviders metaEventInfoProvider;
        platform::UUID currentProcessID;
        std::int64_t batchSize = 100;
        std::function<bool()> shouldSendEventsWhenSetupResponseNotPresent;
    };
    SendNextBatch(Parts parts, Environment environment);
    void execute() override;
    bool isFailed() const override { return failed_; }

    Parts parts;

private:
    void removeBatch(std::size_t count);
    bool failed_ = false;
};

class EventsManager::WriteProcessID final : public ThrowingOperation {
public:
    WriteProcessID(FileStorage<ProcessID> processIDStorage, platform::UUID currentProcessID, Environment environment);
    void execute() override;

    FileStorage<ProcessID> processIDStorage;
    platform::UUID currentProcessID;
};

class EventsManager::Setup final : public ThrowingOperation {
public:
    struct Parts {
        std::int64_t previousFailures = 0;
        std::function<void(const DebugEventWithMetadata&)> addEvent;
        std::function<void(std::optional<double>)> startPeriodicBatchSend;
        std::function<bool()> shouldSendEventsWhenSetupResponseNotPresent;
    };
    Setup(Parts parts, Environment environment);
    void execute() override;
    /// 2^min(previousFailures + 1, 10) - 1 seconds.
    std::int64_t retryDelaySeconds() const noexcept;

    Parts parts;
};

class EventsManager::Crash final : public platform::Operation {
public:
    Crash(std::string message, CallSite site) : message(std::move(message)), site(std::move(site)) {}
    void main() override;

    std::string message;
    CallSite site;
};

}  // namespace tinglet
