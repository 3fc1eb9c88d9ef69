#pragma once
// The admission rule behind Synchronized: readers run together, a writer runs
// alone, and everyone is admitted in arrival order relative to writers: a
// writer starts only after every reader and writer that arrived before it
// has left, and whoever arrives after a writer waits until it has left.
// Blocks run on the caller's thread. Waiting goes through the runtime's
// blocking wait, so under test a wait that can never end is reported instead
// of hanging.
//
// The gate costs one atomic operation to enter and one to leave while no
// writer is waiting or inside (a reader among readers, a writer on an idle
// gate). Otherwise arrivals queue in order under a mutex: consecutive
// readers form one group that is admitted together. A queued arrival
// watches for its turn a few microseconds before it sleeps, as blocks are
// short as a rule.
//
// The gate also knows which gate's block the calling thread is innermost in,
// which is how a block calling back into its own gate is recognised.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <utility>

namespace brasko {

class ReadWriteGate {
public:
    explicit ReadWriteGate(std::string label) : label_(std::move(label)) {}
    ReadWriteGate(const ReadWriteGate&) = delete;
    ReadWriteGate& operator=(const ReadWriteGate&) = delete;

    const std::string& label() const noexcept { return label_; }

    /// Whether the calling code runs inside a block of this gate (and not
    /// inside a block of another gate entered from there).
    bool isCurrent() const noexcept;

    /// Arrivals waiting to be admitted (diagnostics and tests).
    std::size_t waitingCount() const;

    /// Runs `block` as a reader or as the writer; returns its result or
    /// rethrows its error after leaving the gate.
    template <class F>
    decltype(auto) read(F&& block) {
        Admission admission(*this, false);
        return block();
    }
    template <class F>
    decltype(auto) write(F&& block) {
        Admission admission(*this, true);
        return block();
    }

private:
    // Holds the gate for one block and marks it innermost on this thread.
    class Admission {
    public:
        Admission(ReadWriteGate& gate, bool writer);
        ~Admission();
        Admission(const Admission&) = delete;
        Admission& operator=(const Admission&) = delete;

    private:
        ReadWriteGate& gate_;
        bool writer_;
        const ReadWriteGate* previous_;
    };

    // One place in the queue: a writer, or a run of readers that arrived
    // one after another.
    struct Waiting {
        bool writer;
        std::uint32_t readers;
    };

    // The state word: readers inside (low bits), a writer inside, and
    // whether anyone waits in the queue (then every arrival queues).
    static constexpr std::uint64_t kWriterInside = std::uint64_t{1} << 62;
    static constexpr std::uint64_t kQueued = std::uint64_t{1} << 63;
    static constexpr std::uint64_t kReaderMask = kWriterInside - 1;

    void enterReader();
    void enterWriter();
    void leaveReader();
    void leaveWriter();
    void enterSlowly(bool writer);
    // Admits from the head of the queue what may run now; mutex_ held.
    void admitLocked();

    std::string label_;
    std::atomic<std::uint64_t> state_{0};
    mutable std::mutex mutex_;
    std::condition_variable readersAdmitted_;
    std::condition_variable writerAdmitted_;
    std::deque<Waiting> queue_;
    // Places are numbered in arrival order; all below this one are admitted.
    // Written under mutex_; a queued arrival may watch it without the mutex.
    std::atomic<std::uint64_t> admittedUpTo_{0};
};

}  // namespace brasko
