#pragma once
// Carries the writes of the batching storage form: `send` returns at once;
// the writes run on the scheduler one at a time, in the order sent, and a
// burst collapses into one waiting slot that always holds the newest value
// (a subject, a buffer of one dropping the oldest, receive(on:), and a
// flat-map that takes the next value only when the previous write finished).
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
        : state_(std::make_shared<State>(std::move(write))) {
        using namespace platform::combine;
        std::weak_ptr<State> state = state_;
        eraseToAnyPublisher(publisher)
            .buffer(1, BufferPrefetch::byRequest, BufferWhenFull::dropOldest)
            .receive(std::move(scheduler))
            .flatMap(Demand::max(1),
                     [state](const Entry& entry) -> AnyPublisher<Value> {
                         if (auto s = state.lock()) return s->write(entry);
                         return eraseToAnyPublisher(std::make_shared<Empty<Value>>(true));
                     })
            .sink([](const Value&) {})
            .store(cancellables);
        detail::registerFlushable(state_);
    }

    ~BatchingStorageManager() {
        state_->flush();
        cancellables.clear();
    }

    BatchingStorageManager(const BatchingStorageManager&) = delete;
    BatchingStorageManager& operator=(const BatchingStorageManager&) = delete;

    /// Hands one value to the pipeline; returns at once.
    void send(const Value& value) { publisher->send(state_->stamp(value)); }

    void flush() { state_->flush(); }

    static void flushAll() { detail::flushAllFlushables(); }

private:
    struct Entry {
        std::uint64_t sequence = 0;
        Value value;
    };

    class State final : public detail::Flushable {
    public:
        explicit State(WriteFunction write) : write_(std::move(write)) {}

        Entry stamp(const Value& value) {
            std::lock_guard lock(mutex_);
            Entry entry{++sent_, value};
            newest_ = entry;
            return entry;
        }

        platform::combine::AnyPublisher<Value> write(const Entry& entry) {
            std::lock_guard writing(writeMutex_);
            if (entry.sequence <= written_) {
                return platform::combine::eraseToAnyPublisher(std::make_shared<platform::combine::Empty<Value>>(true));
            }
            written_ = entry.sequence;
            return write_(entry.value);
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
        WriteFunction write_;
        std::mutex mutex_;
        std::recursive_mutex writeMutex_;
        std::uint64_t sent_ = 0;
        std::uint64_t written_ = 0;  // guarded by writeMutex_
        std::optional<Entry> newest_;
    };

public:
    /// Entry point of the write pipeline.
    std::shared_ptr<platform::combine::PassthroughSubject<Entry>> publisher =
        std::make_shared<platform::combine::PassthroughSubject<Entry>>();
    /// The pipeline's subscription; releasing the manager cancels it.
    std::vector<platform::combine::AnyCancellable> cancellables;

private:
    std::shared_ptr<State> state_;
};

}  // namespace persistence
