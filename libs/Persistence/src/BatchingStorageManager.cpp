#include "Persistence/BatchingStorageManager.hpp"

#include <atomic>

namespace persistence::detail {
namespace {

struct Registry {
    std::mutex mutex;
    std::vector<std::weak_ptr<Flushable>> flushables;
};

Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

void registerFlushable(std::weak_ptr<Flushable> flushable) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    std::erase_if(r.flushables, [](const auto& f) { return f.expired(); });
    r.flushables.push_back(std::move(flushable));
}

void flushAllFlushables() {
    std::vector<std::shared_ptr<Flushable>> live;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        for (const auto& f : r.flushables) {
            if (auto s = f.lock()) live.push_back(std::move(s));
        }
    }
    for (const auto& f : live) f->flush();
}

}  // namespace persistence::detail

namespace persistence::detail {

BatchingCore::BatchingCore(platform::combine::AnyScheduler scheduler) : scheduler_(std::move(scheduler)) {}

BatchingCore::~BatchingCore() = default;

void BatchingCore::acceptCopy(const void* value) {
    std::optional<Entry> first;
    {
        std::lock_guard lock(mutex_);
        // Every other holder of the slot's value (a drain's entry, a flush)
        // took its copy under this lock, so a count of one here stays one
        // until the lock is released; the fence orders this write after the
        // last holder's reads, which ended with its release of the count.
        if (newest_ && newest_->value.use_count() == 1) {
            std::atomic_thread_fence(std::memory_order_acquire);
            assign(const_cast<void*>(newest_->value.get()), value);
            newest_->sequence = ++sent_;
        } else if (newest_) {
            newest_->value = copy(value);
            newest_->sequence = ++sent_;
        } else {
            newest_.emplace(Entry{++sent_, copy(value)});
        }
        if (draining_) return;
        draining_ = true;
        taken_ = sent_;
        first = *newest_;
    }
    scheduleDrain(std::move(*first));
}

void BatchingCore::flush() {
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
    static_cast<void>(startWrite(newest->value.get(), nullptr));
}

void BatchingCore::scheduleDrain(Entry entry) {
    std::weak_ptr<BatchingCore> weak = weak_from_this();
    scheduler_.schedule([weak, entry = std::move(entry)]() mutable {
        if (auto s = weak.lock()) s->drain(std::move(entry));
    });
}

/// On the scheduler: writes the value, and once the write has finished,
/// moves on to the newest value sent meanwhile. A write that finished
/// before its call returned is followed at once, in this job, by the next
/// (still one write at a time on the queue); a later finish schedules the
/// next drain.
void BatchingCore::drain(Entry entry) {
    std::weak_ptr<BatchingCore> weak = weak_from_this();
    for (;;) {
        // Whichever of the completion and this drain comes second takes the
        // next value: this loop when the write finished within the call,
        // the completion otherwise.
        auto handOver = std::make_shared<std::atomic<bool>>(false);
        auto cancellable = write(entry, [weak, handOver](platform::combine::Completion) {
            if (!handOver->exchange(true)) return;
            if (auto s = weak.lock()) s->writeFinished();
        });
        std::unique_lock lock(mutex_);
        if (!handOver->exchange(true)) {
            std::swap(inFlight_, cancellable);
            lock.unlock();
            return;
        }
        if (!takeNextLocked(entry)) return;
    }
}

/// Under mutex_: the newest value not handed to a drain yet, or the end of
/// the draining.
bool BatchingCore::takeNextLocked(Entry& next) {
    if (newest_ && newest_->sequence > taken_) {
        taken_ = newest_->sequence;
        next = *newest_;
        return true;
    }
    draining_ = false;
    return false;
}

void BatchingCore::writeFinished() {
    Entry next;
    {
        std::lock_guard lock(mutex_);
        if (!takeNextLocked(next)) return;
    }
    scheduleDrain(std::move(next));
}

/// A value older than one already written is not written again: its write
/// finishes at once.
platform::combine::AnyCancellable BatchingCore::write(const Entry& entry,
                                                      std::function<void(platform::combine::Completion)> finished) {
    std::lock_guard writing(writeMutex_);
    if (entry.sequence <= written_) {
        finished(platform::combine::Completion::finished);
        return {};
    }
    written_ = entry.sequence;
    return startWrite(entry.value.get(), std::move(finished));
}

}  // namespace persistence::detail
