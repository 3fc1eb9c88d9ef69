#pragma once
// The admission rule behind Synchronized: readers run together, a writer runs
// alone, and everyone is admitted in arrival order relative to writers: a
// writer starts only after every reader and writer that arrived before it
// has left, and whoever arrives after a writer waits until it has left.
// Blocks run on the caller's thread. Waiting goes through the runtime's
// blocking wait, so under test a wait that can never end is reported instead
// of hanging.
//
// The gate also knows which gate's block the calling thread is innermost in,
// which is how a block calling back into its own gate is recognised.
#include <condition_variable>
#include <cstdint>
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

    void enter(bool writer);
    void leave(bool writer);

    std::string label_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t readersArrived_ = 0;
    std::uint64_t readersLeft_ = 0;
    std::uint64_t writersArrived_ = 0;
    std::uint64_t writersLeft_ = 0;
};

}  // namespace brasko
