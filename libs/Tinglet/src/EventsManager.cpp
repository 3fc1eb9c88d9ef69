/*
 * Collects events in memory, persists them to a shared file and uploads them in batches, with the
 * work done by operations on one queue. An added event goes into the pending buffer, AddEvent
 * moves the buffer to the file, and SendNextBatch reads from the front of the file and removes
 * what it has dealt with. Setup fetches the server's answer, stores it and starts the timer that
 * queues the sends. The operations reach the manager's State through weak references, so the state
 * ends with the closures that make returns.
 */
#include "Tinglet/EventsManager.hpp"

#include <fmt/format.h>

#include <cmath>
#include <condition_variable>
#include <limits>
#include <thread>

#include "Tinglet/Categories.hpp"
#include "Tinglet/ErrorInfo.hpp"
#include "Tinglet/SendDirectEvents.hpp"
#include "TingletLog.hpp"
#include "platform/core/Fatal.hpp"

namespace tinglet {
namespace {

using detail::log;
using detail::LogLevel;

// Gives "a/b" for the categories a and b. A category that held a slash itself would read as two.
std::string joinedCategories(const std::vector<std::string>& categories) {
    std::string text;
    for (std::size_t i = 0; i < categories.size(); ++i) {
        if (i) text += '/';
        text += categories[i];
    }
    return text;
}

/// What every operation of one manager shares.
struct State {
    EventsManager::Inputs inputs;
    ThrowingOperation::Environment environment;
    // One buffer for callers and for each AddEvent, so a single operation can write the events of
    // many calls. It also carries the mark that appendInPlace relies on.
    std::shared_ptr<PendingEvents> pending = std::make_shared<PendingEvents>();
    std::mutex timerMutex;  // the slot is touched from set-up operations only; the lock is cheap insurance
    // Cancels the running periodic send; empty until the first timer is started.
    zntchronel::Scheduler::Cancel timer;
};

ThrowingOperation::ErrorWrapper fileSystemWrapper(FileSystemLeaf leaf) {
    return [leaf](const std::exception_ptr& error, const ThrowingOperation::Environment& environment) {
        return fileSystemFailureEvent(error, leaf, environment);
    };
}

// Adds the current meta information to a copy of the event, then buffers it. A meta entry replaces
// an event entry of the same name.
void addPendingEvent(const std::shared_ptr<State>& state, const DebugEventWithMetadata& event) {
    DebugEventWithMetadata copy = event;
    for (auto& [key, value] : evaluate(state->inputs.metaInfoProviders)) copy.info[key] = std::move(value);
    // Taken before the copy is moved into the buffer, because the log line below still needs the
    // text.
    const std::string categories = joinedCategories(copy.categories);
    // The result of push decides whether a new operation is needed. When it is false nothing is
    // queued here, and the event is written by an AddEvent queued earlier, since take hands over
    // everything that waits.
    if (state->pending->push(std::move(copy))) {
        state->inputs.queue->add(std::make_shared<EventsManager::AddEvent>(
            state->pending, state->inputs.eventsStorage, state->inputs.maximumPendingEvents, state->environment));
    }
    log(LogLevel::debug, "Enqueued event with category " + categories);
}

// Holds State weakly because the closure is stored in queued operations while State itself holds
// the queue; a strong reference would close a cycle. Once the state is gone, events passed here
// are dropped.
std::function<void(const DebugEventWithMetadata&)> addEventClosure(const std::weak_ptr<State>& weak) {
    return [weak](const DebugEventWithMetadata& event) {
        if (auto state = weak.lock()) addPendingEvent(state, event);
    };
}

void queueBatchSend(const std::shared_ptr<State>& state) {
    const auto& in = state->inputs;
    // The values are matched to the fields by position, so their order must follow the declaration
    // of Parts.
    EventsManager::SendNextBatch::Parts parts{
        in.eventsStorage,    in.processIDStorage,    in.setupResponseStorage,
        in.apiManager,       addEventClosure(state), in.timeProvider,
        in.idGenerator,      in.metaInfoProviders,   in.currentProcessID,
        in.batchSize,        in.shouldSendEventsWhenSetupResponseNotPresent,
    };
    auto inner = std::make_shared<EventsManager::SendNextBatch>(std::move(parts), state->environment);
    in.queue->add(std::make_shared<OperationWithBackoff>(in.backoff, inner));
}

// Replaces the current timer with a new one. A missing interval, or one that periodMilliseconds
// refuses, falls back to the default: 0.0005 seconds is half a millisecond, truncates to 0 and is
// refused.
void startPeriodicBatchSend(const std::weak_ptr<State>& weak, std::optional<double> interval) {
    auto state = weak.lock();
    if (!state) return;
    std::optional<std::int64_t> period;
    if (interval) period = EventsManager::periodMilliseconds(*interval);
    const auto every = period ? platform::DispatchTimeInterval::milliseconds(*period)
                              : state->inputs.defaultSendNextBatchInterval;
    zntchronel::Scheduler::Cancel previous;
    {
        std::lock_guard lock(state->timerMutex);
        // The old cancel function is taken out under the lock but called after its release, so the
        // scheduler's code does not run while the mutex is held.
        previous = std::exchange(state->timer, nullptr);
    }
    if (previous) previous();
    // The first delay is zero, so a batch is queued at once and not only after one full period.
    // Whatever the send needs must therefore be in place before this call.
    auto cancel = state->inputs.scheduler->schedule(platform::DispatchTimeInterval::seconds(0), every,
                                                    [weak](const zntchronel::Scheduler::Cancel&) {
                                                        // The scheduler keeps this closure, so it must not
                                                        // keep the manager alive; after the state is gone a
                                                        // tick does nothing.
                                                        if (auto s = weak.lock()) queueBatchSend(s);
                                                    });
    std::lock_guard lock(state->timerMutex);
    state->timer = std::move(cancel);
}

void blockForever() {
    std::mutex mutex;
    std::condition_variable never;
    std::unique_lock lock(mutex);
    // No one else can reach the local condition variable, and the loop sends spurious wake-ups
    // back to waiting.
    for (;;) never.wait(lock);
}


/// The offsets just past each whole element of a JSON array text, in order
/// (strings and nesting followed, so brackets and commas inside an event do
/// not count).
std::vector<std::size_t> elementEnds(std::string_view text) {
    std::vector<std::size_t> ends;
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // The character after a backslash is skipped whatever it is, so an escaped quote does
            // not end the string.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '[' || c == '{') ++depth;
        else if (c == ']' || c == '}') {
            // Depth 1 is the inside of the outer array, so coming back to it closes one element.
            // For [{"a":1},{"b":2} the recorded offsets are 8 and 16.
            if (--depth == 1) ends.push_back(i + 1);
            // The outer array is closed here, and whatever follows it is not part of the list.
            if (depth <= 0) break;
        }
    }
    return ends;
}

/// The events storage, whose reads also recover the file an add left torn:
/// an add appends in place, so a process that dies during the append leaves
/// the old list without its closing bracket plus part of the new events.
/// A list that does not decode is read as its whole leading events (the
/// next write puts the file right); one that has none of them still fails.
EventsManager::EventsStorage recoveringTornAppends(EventsManager::EventsStorage storage) {
    using Events = std::vector<DebugEventWithMetadata>;
    return EventsManager::EventsStorage{[storage](bool blocking, const EventsManager::EventsStorage::Body& body) {
        return storage._withExclusiveAccess(blocking, [&](MutexFileHandler<Events>& handler) {
            // Without a file there are no raw bytes to look at again, so the handler is passed on
            // as it is.
            if (!handler.file) return body(handler);
            // Only read is replaced on the copy. Writes still go through the original function,
            // and recovery by itself does not change the file.
            MutexFileHandler<Events> recovering = handler;
            recovering.read = [read = handler.read, file = handler.file]() -> std::optional<Events> {
                try {
                    return read();
                } catch (const std::exception& error) {
                    // Read inside the same exclusive access as the failed read, so both see the
                    // same content.
                    const std::string text(file->readData().view());
                    const auto ends = elementEnds(text);
                    const platform::JSONDecoder decoder;
                    // The last whole events first; a few earlier cuts cover
                    // an event that ends in the torn part's own bytes.
                    for (std::size_t tried = 0; tried < 3 && tried < ends.size(); ++tried) {
                        const auto cut = ends[ends.size() - 1 - tried];
                        try {
                            // Cuts after a whole element and closes the array again:
                            // [{"a":1},{"b":2},{"c" has its last cut at 16 and becomes
                            // [{"a":1},{"b":2}]. If that does not decode as events, the cut at 8
                            // is tried next.
                            auto events = decoder.decode<Events>(platform::Data::fromString(text.substr(0, cut) + "]"));
                            log(LogLevel::info, "The events file was cut short; its first " +
                                                    std::to_string(events.size()) + " events were kept.");
                            return events;
                        } catch (const std::exception&) {
                        }
                    }
                    // The inner handler has ended by now, so this passes on the error of the
                    // original read and not that of the last attempt.
                    throw;
                }
            };
            return body(recovering);
        });
    }};
}

}  // namespace

void EventsManager::ProcessID::encode(platform::Encoder& encoder) const {
    auto c = encoder.container();
    c.encode("id", id);
}

EventsManager::ProcessID EventsManager::ProcessID::decode(platform::Decoder& decoder) {
    return ProcessID{decoder.container().decode<platform::UUID>("id")};
}

// Converts seconds to whole milliseconds, rounding toward zero, so 1.2345 gives 1234. Returns
// nothing for values that cannot drive a timer: not finite, under one millisecond, or too long.
// Setup also uses it to judge a server answer.
std::optional<std::int64_t> EventsManager::periodMilliseconds(double seconds) {
    if (!std::isfinite(seconds)) return std::nullopt;
    const double ms = std::trunc(seconds * 1000.0);
    // Checked again because the multiplication can overflow: 1e306 seconds is finite but becomes
    // infinity. The large literal rounds to 2 to the power 63, the first double that no longer
    // fits the integer type, hence the >= comparison.
    if (!std::isfinite(ms) || ms < 1 || ms >= 9223372036854775807.0) return std::nullopt;
    // The dispatch interval counts nanoseconds in 64 bits.
    if (ms > static_cast<double>(std::numeric_limits<std::int64_t>::max() / 1'000'000)) return std::nullopt;
    return static_cast<std::int64_t>(ms);
}

// Builds the shared state and queues the two start-up operations. The process ID is queued ahead
// of the set-up because the set-up starts the sends, and a send gives up unless the stored ID is
// this process's own.
EventsManager EventsManager::make(Inputs inputs) {
    auto state = std::make_shared<State>();
    state->inputs = std::move(inputs);
    auto& in = state->inputs;
    // Wrapped before the first operation is made, so the copies held by AddEvent and SendNextBatch
    // both read with recovery.
    in.eventsStorage = recoveringTornAppends(std::move(in.eventsStorage));
    state->environment = ThrowingOperation::Environment{
        in.apiManager, in.metaInfoProviders, in.idGenerator,          in.queue,
        in.scheduler,  in.timeProvider,      in.userInfo,             in.setupResponseStorage,
    };
    if (!in.waitForever) in.waitForever = blockForever;

    std::weak_ptr<State> weak = state;
    in.queue->add(std::make_shared<WriteProcessID>(in.processIDStorage, in.currentProcessID, state->environment));
    in.queue->add(std::make_shared<Setup>(
        Setup::Parts{0, addEventClosure(weak),
                     [weak](std::optional<double> interval) { startPeriodicBatchSend(weak, interval); },
                     in.shouldSendEventsWhenSetupResponseNotPresent},
        state->environment));

    // These closures hold the state strongly and so own it; when their last copy goes, the weak
    // references in timers and queued operations stop resolving.
    return EventsManager{
        [state](const DebugEventWithMetadata& event) { addPendingEvent(state, event); },
        [state] { queueBatchSend(state); },
        [state](const std::string& message, const CallSite& site) {
            state->inputs.queue->add(std::make_shared<Crash>(message, site));
            // The caller must not run on after reporting a crash. The injected wait may return,
            // and then the endless one takes over.
            state->inputs.waitForever();
            blockForever();
        },
    };
}

// --- Adding events -----------------------------------------------------------

EventsManager::AddEvent::AddEvent(std::shared_ptr<PendingEvents> pending, EventsStorage eventsStorage,
                                  std::int64_t maximumPendingEvents, Environment environment)
    : ThrowingOperation(fileSystemWrapper(&Categories::FileSystem::addingEvent), std::move(environment)),
      pending(std::move(pending)),
      eventsStorage(std::move(eventsStorage)),
      maximumPendingEvents(maximumPendingEvents) {}

void EventsManager::AddEvent::execute() {
    // Everything waiting now is written together; events that arrive during
    // the write queue the next operation.
    auto events = pending->take();
    // An earlier operation may have taken the events already.
    if (events.empty()) return;
    // Counted now because rewrite receives the events by move and the final log line comes after
    // it.
    const std::size_t added = events.size();
    for (const auto& event : events) {
        log(LogLevel::debug, "Starting AddEvent operation for category " + joinedCategories(event.categories));
    }
    eventsStorage.withExclusiveAccess(true, [&](MutexFileHandler<std::vector<DebugEventWithMetadata>>& handler) {
        // A refused append leaves both the file and the events as they were, so the rewrite can
        // start from the same input. Exclusive access covers the check and the write together.
        if (handler.file && appendInPlace(*handler.file, events)) return;
        rewrite(handler, std::move(events));
    });
    log(LogLevel::debug, "Events added to the queue and persisted: " + std::to_string(added));
}

// Adds events without reading the whole list. The mark records the stamp, event count and last
// bytes of the file as this buffer's operations last left it; if they still match, the new events
// can be written over the closing bracket. Returns false without having written when the shortcut
// does not apply, and throws when the write itself fails.
bool EventsManager::AddEvent::appendInPlace(LockedFile& file, const std::vector<DebugEventWithMetadata>& events) {
    auto& mark = pending->mark;
    if (!mark) return false;
    const auto limit = static_cast<std::size_t>(std::max<std::int64_t>(maximumPendingEvents, 1));
    // With a limit of 100 and 98 events in the file, three more would make 101, so the add falls
    // back to rewrite, which can drop old events.
    if (mark->count + events.size() > limit) return false;  // the oldest must go: rewrite
    LockedFile::Stamp now;
    try {
        now = file.stamp();
        // Two bytes are the shortest list, []. The tail must also fit in the file, or the offset
        // computed below would wrap around.
        if (now != mark->stamp || now.size < 2 || mark->tail.size() > now.size) return false;
        // The end of the file is compared as well as the stamp, because the write position depends
        // on the last byte being the closing bracket.
        if (file.readAt(now.size - mark->tail.size(), mark->tail.size()) != mark->tail) return false;
    } catch (const platform::Error& error) {
        // The check is only the shortcut's: the add reads and rewrites the list.
        forgetMark(error);
        return false;
    }

    // Encoded before anything is written: an event that cannot be encoded
    // leaves the file untouched.
    const platform::JSONEncoder encoder;
    std::string chunk;
    for (const auto& event : events) {
        // A comma is needed before each event except the first of an empty list. Over [] the chunk
        // for one event is {...}] and the file becomes [{...}]; with events present the chunk
        // starts with a comma.
        if (mark->count > 0 || !chunk.empty()) chunk += ',';
        chunk += encoder.encodeToString(event);
    }
    chunk += ']';
    // Clearing the mark first means that an exception below leaves none behind, and the next add
    // reads the file instead of trusting stale numbers.
    const EventsFileMark before = *std::exchange(mark, std::nullopt);  // kept again once the append is done
    try {
        // Offset size - 1 is the old closing bracket, which the chunk replaces and supplies again
        // at its own end.
        file.writeAt(now.size - 1, chunk);
    } catch (...) {
        // Put the closing bracket back so the file keeps its events.
        try {
            // Truncating first removes the part of the chunk that was written beyond the old end.
            // A failure of this repair is swallowed so that the caller gets the original write
            // error; the torn list can then still be read through elementEnds.
            file.truncate(now.size);
            file.writeAt(now.size - 1, "]");
        } catch (...) {
        }
        throw;
    }
    std::string tail = before.tail.substr(0, before.tail.size() - 1) + chunk;  // the old "]" was written over
    // Trimmed from the front, because the mark describes the last bytes of the file.
    if (tail.size() > EventsFileMark::tailLength) tail.erase(0, tail.size() - EventsFileMark::tailLength);
    try {
        // The events are in the file by now, so an error in taking the stamp costs the mark only
        // and the function still reports success. Returning false here would make rewrite store
        // the same events twice.
        mark = EventsFileMark{file.stamp(), before.count + events.size(), std::move(tail)};
    } catch (const platform::Error& error) {
        forgetMark(error);
    }
    return true;
}

void EventsManager::AddEvent::forgetMark(const platform::Error& error) {
    // Only the shortcut is lost: the add that finds no mark reads and
    // rewrites the list instead.
    pending->mark.reset();
    log(LogLevel::info, "The events file could not be examined: " + error.localizedDescription());
}

// Reads the whole list, drops the oldest events to make room, writes everything back and takes a
// fresh mark for later appends.
void EventsManager::AddEvent::rewrite(MutexFileHandler<std::vector<DebugEventWithMetadata>>& handler,
                                      std::vector<DebugEventWithMetadata> events) {
    std::vector<DebugEventWithMetadata> list;
    try {
        // The reader already recovers the whole leading events of a torn file, so the handler
        // below deals with content that could not be rescued.
        list = handler.read().value_or(std::vector<DebugEventWithMetadata>{});
    } catch (...) {
        list.clear();  // undecodable content is replaced
    }
    const auto limit = static_cast<std::size_t>(std::max<std::int64_t>(maximumPendingEvents, 1));
    std::size_t drop = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        // The length the list would have before new event i goes in. With limit 3, three old
        // events and two new ones, count is 3 both times, so drop ends at 2 and one old event
        // stays with the two new ones. Since drop is at most i here, the sum cannot fall below
        // zero.
        const std::size_t count = list.size() - drop + i;
        if (count >= limit) {
            ++drop;
            log(LogLevel::info, "DebugEvents queue too big: " + std::to_string(count - 1) + " elements.");
        }
    }
    if (drop >= list.size()) {
        // The new events alone reach the limit, so the first of them go too. With limit 2, one old
        // event and four new ones, drop is 3: the old event and the first two new ones go, and the
        // last two are written.
        const std::size_t fromNew = drop - list.size();
        list.clear();
        list.insert(list.end(), std::make_move_iterator(events.begin() + static_cast<std::ptrdiff_t>(fromNew)),
                    std::make_move_iterator(events.end()));
    } else {
        list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(drop));
        list.insert(list.end(), std::make_move_iterator(events.begin()), std::make_move_iterator(events.end()));
    }
    // Cleared before the write, so a write that throws does not leave a mark describing the
    // earlier content.
    pending->mark.reset();
    handler.write(list);
    if (!handler.file) return;
    try {
        const LockedFile::Stamp stamp = handler.file->stamp();
        // A short file is remembered whole; otherwise the subtraction in the next line would go
        // below zero.
        const std::size_t tailLength = std::min<std::uint64_t>(stamp.size, EventsFileMark::tailLength);
        pending->mark = EventsFileMark{stamp, list.size(), handler.file->readAt(stamp.size - tailLength, tailLength)};
    } catch (const platform::Error& error) {
        forgetMark(error);
    }
}

// --- Sending batches -----------------------------------------------------------

EventsManager::SendNextBatch::SendNextBatch(Parts parts, Environment environment)
    : ThrowingOperation(fileSystemWrapper(&Categories::FileSystem::sendingNextBatch), std::move(environment)),
      parts(std::move(parts)) {}

// Reads the list again instead of reusing the copy the batch came from, because access to the
// events was released during the request and events may have been appended since. The count is
// capped at the current length, as the list may also have become shorter.
void EventsManager::SendNextBatch::removeBatch(std::size_t count) {
    parts.eventsStorage.withExclusiveAccess(true, [&](MutexFileHandler<std::vector<DebugEventWithMetadata>>& handler) {
        auto list = handler.read().value_or(std::vector<DebugEventWithMetadata>{});
        list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(std::min(count, list.size())));
        handler.write(list);
    });
}

// Sends one batch from the front of the stored list. The process ID storage stays locked for the
// whole upload, which keeps a second process from sending at the same time, while the events
// storage is locked only to read and to remove, so adds can go on during the request. The two
// outer locks are tried without waiting, and a busy one ends the operation quietly.
void EventsManager::SendNextBatch::execute() {
    try {
        auto response = parts.setupResponseStorage.withExclusiveAccess(
            false, [](MutexFileHandler<SetupResponse>& handler) { return handler.read(); });
        if (!response && !parts.shouldSendEventsWhenSetupResponseNotPresent()) return;

        parts.currentProcessIDStorage.withExclusiveAccess(false, [&](MutexFileHandler<ProcessID>& processIDs) {
            auto stored = processIDs.read();
            // Each process overwrites the stored ID when it starts, so the one that wrote last
            // does the sending.
            if (!stored || stored->id != parts.currentProcessID) return;  // not the transmission process

            auto list = parts.eventsStorage.withExclusiveAccess(
                true, [](MutexFileHandler<std::vector<DebugEventWithMetadata>>& handler) { return handler.read(); });
            if (!list || list->empty()) return;

            // At least one event is taken even if the configured batch size is zero or negative,
            // so the list cannot get stuck.
            const std::size_t n =
                std::min(list->size(), static_cast<std::size_t>(std::max<std::int64_t>(parts.batchSize, 1)));
            std::vector<DebugEventWithMetadata> batch(list->begin(), list->begin() + static_cast<std::ptrdiff_t>(n));
            auto kept = sampled(batch, response, environment.userInfo);
            const auto processText = brasko::JSONValue::string(parts.currentProcessID.uuidString());
            // Added after sampling, so the sampling decision does not see this entry.
            for (auto& event : kept) event.info["transmission_process_id"] = processText;
            if (kept.empty()) {
                // Everything was sampled out and there is nothing to send, but the events must
                // still leave the list or the next send would meet the same ones.
                removeBatch(n);
                return;
            }

            const platform::Date t0 = parts.timeProvider._time();
            auto result = parts.apiManager.sendEvents(kept, !response.has_value());
            if (!result) {
                log(LogLevel::error, "Sending events failed. Error: " + result.error().localizedDescription() + ".");
                // The batch stays in the file for a later send, and the failure is itself added as
                // an event.
                failed_ = true;
                const platform::Date now = parts.timeProvider._time();
                parts.addEvent(sendNextBatchFailureEvent(now, static_cast<std::int64_t>(kept.size()), result.error(),
                                                         parts.idGenerator, now.timeIntervalSince(t0),
                                                         parts.metaEventInfoProvider));
                return;
            }
            log(LogLevel::info, "Sent " + std::to_string(kept.size()) + " event(s), sampled out " +
                                    std::to_string(n - kept.size()) + " events");
            // Removes the number read, not the number sent: with 10 read and 7 kept after
            // sampling, all 10 leave the list.
            removeBatch(n);
        });
    } catch (const LockedFile::LockingError& error) {
        // A busy lock is an expected outcome here; other locking errors go on to the caller.
        if (error.kind() != LockedFile::LockingError::Kind::wouldBlock) throw;
        // Another process is uploading or using the set-up answer.
    }
}

// --- Process identity ------------------------------------------------------------

EventsManager::WriteProcessID::WriteProcessID(FileStorage<ProcessID> processIDStorage, platform::UUID currentProcessID,
                                              Environment environment)
    : ThrowingOperation(fileSystemWrapper(&Categories::FileSystem::writingProcessID), std::move(environment)),
      processIDStorage(std::move(processIDStorage)),
      currentProcessID(currentProcessID) {}

// Makes this process the sender by overwriting the stored ID. The old value serves the log line
// only, so an unreadable one is shown as N/A and does not stop the write.
void EventsManager::WriteProcessID::execute() {
    processIDStorage.withExclusiveAccess(true, [&](MutexFileHandler<ProcessID>& handler) {
        std::string old = "N/A";
        try {
            if (auto stored = handler.read()) old = stored->id.uuidString();
        } catch (...) {
        }
        log(LogLevel::info,
            "Writing own process ID to file. Old: " + old + ", new: " + currentProcessID.uuidString());
        handler.write(ProcessID{currentProcessID});
    });
}

// --- Set-up ------------------------------------------------------------------------

EventsManager::Setup::Setup(Parts parts, Environment environment)
    : ThrowingOperation(
          [](const std::exception_ptr& error, const Environment& environment) {
              // Covers errors thrown by the operation, such as storage failures. A refused set-up
              // request is handled inside execute, which also knows the duration that is left out
              // here.
              return setupFailedEvent(error, environment, std::nullopt);
          },
          std::move(environment)),
      parts(std::move(parts)) {}

// Counts the failure that has just happened: the first one asks Backoff for step 1, the one after
// it for step 2. The result is used as seconds.
std::int64_t EventsManager::Setup::retryDelaySeconds() const noexcept {
    return Backoff::requiredSkips(std::max<std::int64_t>(parts.previousFailures, 0) + 1);
}

// On success the answer is stored and the timer started with its interval. On failure a usable
// stored answer takes over and no retry is scheduled; without one the failure event goes out
// directly and a new attempt is scheduled.
void EventsManager::Setup::execute() {
    const platform::Date t0 = environment.timeProvider._time();
    auto result = environment.apiManager.setup();
    // An interval of 0, for example, turns the success into a failure before anything is stored,
    // so an earlier usable answer is not overwritten.
    if (result && !periodMilliseconds(result->setupResponse.sendNextBatchInterval)) {
        // An interval that cannot drive a timer: refuse the whole answer.
        result = std::unexpected(RequestExecutor::Error::decodingFailed(
            fmt::format("send_next_batch_interval {} is not a usable interval",
                        result->setupResponse.sendNextBatchInterval)));
    }
    if (result) {
        log(LogLevel::info, "Setup successful: " + result->debugDescription());
        // Stored before the timer starts, because the first send is queued at once and reads this
        // answer.
        environment.setupResponseStorage.withExclusiveAccess(
            true, [&](MutexFileHandler<SetupResponse>& handler) { handler.write(result->setupResponse); });
        const double duration = environment.timeProvider._time().timeIntervalSince(t0);
        parts.addEvent(setupCompletedEvent(result->rulesErrors, environment, duration));
        parts.startPeriodicBatchSend(result->setupResponse.sendNextBatchInterval);
        return;
    }

    log(LogLevel::error, "Setup failed: " + result.error().description());
    const double duration = environment.timeProvider._time().timeIntervalSince(t0);
    auto event = setupFailedEvent(std::make_exception_ptr(result.error()), environment, duration);
    auto stored = environment.setupResponseStorage.withExclusiveAccess(
        false, [](MutexFileHandler<SetupResponse>& handler) { return handler.read(); });
    // The stored interval is checked too, since a file with an unusable one is no better than
    // none.
    if (stored && periodMilliseconds(stored->sendNextBatchInterval)) {
        event.info["cached_setup_response_exists"] = true;
        parts.addEvent(event);
        parts.startPeriodicBatchSend(stored->sendNextBatchInterval);
        return;
    }
    event.info["cached_setup_response_exists"] = false;
    // Handed straight to a direct send and not to addEvent, so this event does not enter the
    // stored list.
    environment.queue->add(SendDirectEvents::make({event}, environment, 0));
    // No interval is known without an answer, so the default applies.
    if (parts.shouldSendEventsWhenSetupResponseNotPresent()) parts.startPeriodicBatchSend(std::nullopt);

    // The retry holds the scheduler weakly: the scheduler holds the retry.
    std::weak_ptr<zntchronel::Scheduler> weakScheduler = environment.scheduler;
    Environment later = environment;
    later.scheduler = nullptr;
    environment.scheduler->schedule(platform::DispatchTimeInterval::seconds(retryDelaySeconds()),
                                    [next = parts, env = std::move(later), weakScheduler]() mutable {
                                        // The scheduler cleared from the copy above is put back
                                        // for the new attempt; if it no longer exists, retrying
                                        // ends here.
                                        env.scheduler = weakScheduler.lock();
                                        if (!env.scheduler) return;
                                        // Carries the failure count to the next attempt, which
                                        // uses it in retryDelaySeconds. The closure is mutable for
                                        // this reason.
                                        next.previousFailures += 1;
                                        env.queue->add(std::make_shared<Setup>(next, env));
                                    });
}

// --- Crash ---------------------------------------------------------------------------

void EventsManager::Crash::main() {
    platform::fatalError(fmt::format("{}:{}: Fatal error: {}", site.file, site.line, message));
}

}  // namespace tinglet
