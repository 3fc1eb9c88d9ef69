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
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/combine/AnyPublisher.hpp"
#include "platform/combine/AnyScheduler.hpp"
#include "platform/combine/Empty.hpp"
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
                if (auto s = state.lock()) s->accept(value);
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
    void send(const Value& value) { state_->accept(value); }

    void flush() { state_->flush(); }

    static void flushAll() { detail::flushAllFlushables(); }

private:
    struct Entry {
        std::uint64_t sequence = 0;
        Value value;
    };

    class State final : public detail::Flushable, public std::enable_shared_from_this<State> {
    public:
        State(platform::combine::AnyScheduler scheduler, WriteFunction write)
            : scheduler_(std::move(scheduler)), write_(std::move(write)) {}

        /// The caller's part: the value into the slot, and a drain scheduled
        /// when none is on its way.
        void accept(const Value& value) {
            std::optional<Entry> first;
            {
                std::lock_guard lock(mutex_);
                if (newest_) {
                    newest_->value = value;
                    newest_->sequence = ++sent_;
                } else {
                    newest_.emplace(Entry{++sent_, value});
                }
                if (draining_) return;
                draining_ = true;
                taken_ = sent_;
                first = *newest_;
            }
            scheduleDrain(std::move(*first));
        }

        void flush() override {
            std::lock_guard writing(writeMutex_);
            std::optional<Entry> newest;
            {
                std::lock_guard lock(mutex_);
                newest = newest_;
            }
            if (!newest || newest->sequence <= written_) return;
            written_ = newest->sequence;
            // The publisher of a write finishes when the write is done; a
            // synchronous write has finished when the call returns.
            write_(newest->value).sink([](const Value&) {});
        }

    private:
        void scheduleDrain(Entry entry) {
            std::weak_ptr<State> weak = this->weak_from_this();
            scheduler_.schedule([weak, entry = std::move(entry)]() mutable {
                if (auto s = weak.lock()) s->drain(std::move(entry));
            });
        }

        /// On the scheduler: writes the value, and once the write has
        /// finished, moves on to the newest value sent meanwhile. A write
        /// that finished before its call returned is followed at once, in
        /// this job, by the next (still one write at a time on the queue);
        /// a later finish schedules the next drain.
        void drain(Entry entry) {
            std::weak_ptr<State> weak = this->weak_from_this();
            for (;;) {
                // Whichever of the completion and this drain comes second
                // takes the next value: this loop when the write finished
                // within the call, the completion otherwise.
                auto handOver = std::make_shared<std::atomic<bool>>(false);
                auto cancellable = write(entry).sink(
                    [weak, handOver](platform::combine::Completion) {
                        if (!handOver->exchange(true)) return;
                        if (auto s = weak.lock()) s->writeFinished();
                    },
                    [](const Value&) {});
                std::unique_lock lock(mutex_);
                if (!handOver->exchange(true)) {
                    std::swap(inFlight_, cancellable);
                    lock.unlock();
                    return;
                }
                if (!takeNextLocked(entry)) return;
            }
        }

        /// Under mutex_: the newest value not handed to a drain yet, or the
        /// end of the draining.
        bool takeNextLocked(Entry& next) {
            if (newest_ && newest_->sequence > taken_) {
                taken_ = newest_->sequence;
                next = *newest_;
                return true;
            }
            draining_ = false;
            return false;
        }

        void writeFinished() {
            Entry next;
            {
                std::lock_guard lock(mutex_);
                if (!takeNextLocked(next)) return;
            }
            scheduleDrain(std::move(next));
        }

        platform::combine::AnyPublisher<Value> write(const Entry& entry) {
            std::lock_guard writing(writeMutex_);
            if (entry.sequence <= written_) {
                return platform::combine::eraseToAnyPublisher(std::make_shared<platform::combine::Empty<Value>>(true));
            }
            written_ = entry.sequence;
            return write_(entry.value);
        }

        platform::combine::AnyScheduler scheduler_;
        WriteFunction write_;
        std::mutex mutex_;
        std::recursive_mutex writeMutex_;
        std::uint64_t sent_ = 0;     // guarded by mutex_
        std::uint64_t taken_ = 0;    // the newest sequence handed to a drain; guarded by mutex_
        bool draining_ = false;      // a drain is scheduled or writing; guarded by mutex_
        std::optional<Entry> newest_;
        platform::combine::AnyCancellable inFlight_;
        std::uint64_t written_ = 0;  // guarded by writeMutex_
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
