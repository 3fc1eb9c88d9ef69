#pragma once
// Carries the writes of the batching storage form: `send` returns at once;
// the writes run on the scheduler one at a time, in the order sent, and a
// burst collapses into one waiting slot that always holds the newest value.
//
// The caller pays one guarded store into that slot, and schedules a drain
// only when none is on its way: the first value of a burst travels with the
// drain it schedules (as a value the queue has already taken), later ones
// replace each other in the slot. A drain writes its value, and once the
// write's publisher has finished, takes the slot's newest value, if any, and
// writes it too (a write whose publisher finishes later schedules the next
// drain then). So a burst of A, B, C, D sent while the queue is idle
// writes A, then D, as a subject, a buffer of one dropping the oldest,
// receive(on:) and a flat-map of one would; values sent into `publisher`
// take the same way.
//
// `flush()` writes the newest value that has not reached the medium yet, on
// the calling thread, after any write in flight; values older than a written
// one are never written afterwards. Releasing the manager flushes too, so the
// last value sent is not lost when its owner goes away; `flushAll()` flushes
// every live manager (for the app's shutdown and background paths).
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/combine/AnyPublisher.hpp"
#include "platform/combine/AnyScheduler.hpp"
#include "platform/combine/PassthroughSubject.hpp"

namespace persistence {

namespace detail {
/// What flushAll reaches: every manager registers one of these.
class Flushable {
public:
    virtual ~Flushable() = default;
    virtual void flush() = 0;
};
void registerFlushable(std::weak_ptr<Flushable> flushable);
void flushAllFlushables();

/// The part of a manager that does not depend on the value's type: the
/// slot, the sequence numbers, the drains on the scheduler, one write at a
/// time and the flush. A value travels as a shared copy that is never
/// changed; the typed manager says how one is written.
class BatchingCore : public Flushable, public std::enable_shared_from_this<BatchingCore> {
public:
    using Held = std::shared_ptr<const void>;

    explicit BatchingCore(platform::combine::AnyScheduler scheduler);
    ~BatchingCore() override;

    /// The caller's part: the value copied into the slot, and a drain
    /// scheduled when none is on its way. The copy goes into the slot's own
    /// value when no drain, write or flush holds it (a burst then reuses one
    /// value's memory instead of making one per send), else into a new one.
    void acceptCopy(const void* value);
    void flush() override;

protected:
    /// Starts the write of `value`; `finished` (when set) is called once
    /// the write's publisher has finished, within the call for a write that
    /// is done when it returns. The result keeps the write's subscription.
    virtual platform::combine::AnyCancellable startWrite(const void* value,
                                                         std::function<void(platform::combine::Completion)> finished) = 0;
    /// A new held copy of `value` (made non-const: acceptCopy may assign to
    /// it while nobody else holds it).
    virtual Held copy(const void* value) const = 0;
    /// `*held = *value`.
    virtual void assign(void* held, const void* value) const = 0;

private:
    struct Entry {
        std::uint64_t sequence = 0;
        Held value;
    };

    void scheduleDrain(Entry entry);
    void drain(Entry entry);
    bool takeNextLocked(Entry& next);
    void writeFinished();
    platform::combine::AnyCancellable write(const Entry& entry,
                                            std::function<void(platform::combine::Completion)> finished);

    platform::combine::AnyScheduler scheduler_;
    std::mutex mutex_;
    std::recursive_mutex writeMutex_;
    std::uint64_t sent_ = 0;     // guarded by mutex_
    std::uint64_t taken_ = 0;    // the newest sequence handed to a drain; guarded by mutex_
    bool draining_ = false;      // a drain is scheduled or writing; guarded by mutex_
    std::optional<Entry> newest_;
    platform::combine::AnyCancellable inFlight_;
    std::uint64_t written_ = 0;  // guarded by writeMutex_
};
}  // namespace detail

template <class Value>
class BatchingStorageManager {
public:
    /// Performs one write; the publisher it returns finishes when the write is done.
    using WriteFunction = std::function<platform::combine::AnyPublisher<Value>(const Value&)>;

    BatchingStorageManager(platform::combine::AnyScheduler scheduler, WriteFunction write)
        : state_(std::make_shared<State>(std::move(scheduler), std::move(write))) {
        std::weak_ptr<State> state = state_;
        platform::combine::eraseToAnyPublisher(publisher)
            .sink([state](const Value& value) {
                if (auto s = state.lock()) s->acceptCopy(&value);
            })
            .store(cancellables);
        detail::registerFlushable(state_);
    }

    ~BatchingStorageManager() {
        state_->flush();
        cancellables.clear();
    }

    BatchingStorageManager(const BatchingStorageManager&) = delete;
    BatchingStorageManager& operator=(const BatchingStorageManager&) = delete;

    /// Hands one value to the pipeline; returns at once. The same as sending
    /// it into `publisher`, without the subject's delivery.
    void send(const Value& value) { state_->acceptCopy(&value); }

    void flush() { state_->flush(); }

    static void flushAll() { detail::flushAllFlushables(); }

private:
    class State final : public detail::BatchingCore {
    public:
        State(platform::combine::AnyScheduler scheduler, WriteFunction write)
            : BatchingCore(std::move(scheduler)), write_(std::move(write)) {}

    private:
        platform::combine::AnyCancellable startWrite(
            const void* value, std::function<void(platform::combine::Completion)> finished) override {
            return write_(*static_cast<const Value*>(value)).sink(std::move(finished), [](const Value&) {});
        }
        Held copy(const void* value) const override { return std::make_shared<Value>(*static_cast<const Value*>(value)); }
        void assign(void* held, const void* value) const override {
            *static_cast<Value*>(held) = *static_cast<const Value*>(value);
        }

        WriteFunction write_;
    };

public:
    /// Entry point of the write pipeline.
    std::shared_ptr<platform::combine::PassthroughSubject<Value>> publisher =
        std::make_shared<platform::combine::PassthroughSubject<Value>>();
    /// The subscription to `publisher`; releasing the manager cancels it.
    std::vector<platform::combine::AnyCancellable> cancellables;

private:
    std::shared_ptr<State> state_;
};

}  // namespace persistence
