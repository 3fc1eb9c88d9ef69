#include "Brasko/ReadWriteGate.hpp"

#include "platform/concurrency/Runtime.hpp"

namespace brasko {
namespace {
thread_local const ReadWriteGate* innermostGate = nullptr;

// Blocks are short as a rule: an arrival that finds the gate busy retries
// this many times (a few microseconds) before it queues and sleeps. Until it
// queues it has not arrived, so the order rule is untouched.
constexpr int kSpins = 128;
// How long a queued arrival watches for its turn before it sleeps.
constexpr int kQueuedSpins = 1024;

inline void pause() noexcept {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}
}  // namespace

bool ReadWriteGate::isCurrent() const noexcept { return innermostGate == this; }

std::size_t ReadWriteGate::waitingCount() const {
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const auto& place : queue_) count += place.writer ? 1 : place.readers;
    return count;
}

ReadWriteGate::Admission::Admission(ReadWriteGate& gate, bool writer)
    : gate_(gate), writer_(writer), previous_(innermostGate) {
    if (writer_) {
        gate_.enterWriter();
    } else {
        gate_.enterReader();
    }
    innermostGate = &gate_;
}

ReadWriteGate::Admission::~Admission() {
    innermostGate = previous_;
    if (writer_) {
        gate_.leaveWriter();
    } else {
        gate_.leaveReader();
    }
}

void ReadWriteGate::enterReader() {
    // Among readers, with no writer inside or waiting: one more reader.
    std::uint64_t state = state_.load(std::memory_order_relaxed);
    for (int spin = 0; spin < kSpins; ++spin) {
        if ((state & (kWriterInside | kQueued)) == 0) {
            if (state_.compare_exchange_weak(state, state + 1, std::memory_order_acquire,
                                             std::memory_order_relaxed)) {
                return;
            }
            continue;
        }
        pause();
        state = state_.load(std::memory_order_relaxed);
    }
    enterSlowly(false);
}

void ReadWriteGate::enterWriter() {
    // An idle gate: nobody inside, nobody waiting.
    for (int spin = 0; spin < kSpins; ++spin) {
        std::uint64_t idle = 0;
        if (state_.compare_exchange_weak(idle, kWriterInside, std::memory_order_acquire,
                                         std::memory_order_relaxed)) {
            return;
        }
        pause();
        // Readers keep coming while the gate is open to them: queue at once
        // when someone is already queued, and spin only against a short stay.
        if ((idle & kQueued) != 0) break;
    }
    enterSlowly(true);
}

void ReadWriteGate::leaveReader() {
    const std::uint64_t before = state_.fetch_sub(1, std::memory_order_acq_rel);
    // The last reader out lets a waiting writer in.
    if ((before & kQueued) != 0 && (before & kReaderMask) == 1) {
        std::lock_guard lock(mutex_);
        admitLocked();
    }
}

void ReadWriteGate::leaveWriter() {
    std::uint64_t alone = kWriterInside;
    if (state_.compare_exchange_strong(alone, 0, std::memory_order_release, std::memory_order_relaxed)) return;
    // Someone waits (the queued flag is only set under the mutex).
    std::lock_guard lock(mutex_);
    state_.fetch_and(~kWriterInside, std::memory_order_acq_rel);
    admitLocked();
}

void ReadWriteGate::enterSlowly(bool writer) {
    std::unique_lock lock(mutex_);
    // From here on every arrival queues behind this one.
    state_.fetch_or(kQueued, std::memory_order_acq_rel);
    if (!writer && !queue_.empty() && !queue_.back().writer) {
        ++queue_.back().readers;
    } else {
        queue_.push_back(Waiting{writer, writer ? 0u : 1u});
    }
    const std::uint64_t place = admittedUpTo_.load(std::memory_order_relaxed) + queue_.size() - 1;
    admitLocked();
    auto admitted = [&] { return admittedUpTo_.load(std::memory_order_acquire) > place; };
    if (admitted()) return;
    // Whoever admits this place stores the count after everything the
    // blocks before it did (release), so watching it (acquire) is enough.
    lock.unlock();
    for (int spin = 0; spin < kQueuedSpins; ++spin) {
        if (admitted()) return;
        pause();
    }
    lock.lock();
    if (writer) {
        platform::Runtime::blockUntil(lock, writerAdmitted_, admitted, "Synchronized write on " + label_);
    } else {
        platform::Runtime::blockUntil(lock, readersAdmitted_, admitted, "Synchronized read on " + label_);
    }
}

void ReadWriteGate::admitLocked() {
    for (;;) {
        if (queue_.empty()) {
            // Nobody waits any more: arrivals take the fast way again.
            state_.fetch_and(~kQueued, std::memory_order_acq_rel);
            return;
        }
        const std::uint64_t state = state_.load(std::memory_order_acquire);
        if ((state & kWriterInside) != 0) return;
        Waiting& head = queue_.front();
        if (head.writer) {
            // Readers cannot enter meanwhile (queued is set), only leave.
            if ((state & kReaderMask) != 0) return;
            state_.fetch_or(kWriterInside, std::memory_order_acq_rel);
            queue_.pop_front();
            admittedUpTo_.fetch_add(1, std::memory_order_release);
            writerAdmitted_.notify_all();
        } else {
            state_.fetch_add(head.readers, std::memory_order_acq_rel);
            queue_.pop_front();
            admittedUpTo_.fetch_add(1, std::memory_order_release);
            readersAdmitted_.notify_all();
        }
    }
}

}  // namespace brasko
