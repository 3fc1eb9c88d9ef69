#pragma once
// Lets a thread keep a job it hands to the global executor's pool and run it
// itself: a thread that is about to go back to waiting anyway (the network
// thread after a reply) spares a worker's wake-up and the job a hand-over.
#include "platform/concurrency/Executor.hpp"

namespace platform {

/// While a PoolDonation lives on a thread, the first job that thread submits
/// to the pool inside a Window is kept instead of queued. Only jobs handed
/// over in a Window are kept (the code that opens it knows it does not wait
/// for the job); a job not taken goes to the pool when the PoolDonation ends.
/// Inert in the deterministic mode, where jobs go to the test loop.
class PoolDonation {
public:
    /// Opens the thread's PoolDonation, if any, for the submissions made in
    /// its scope.
    class Window {
    public:
        Window() noexcept;
        ~Window();
        Window(const Window&) = delete;
        Window& operator=(const Window&) = delete;

    private:
        PoolDonation* donation_;
    };

    PoolDonation() noexcept;
    ~PoolDonation();
    PoolDonation(const PoolDonation&) = delete;
    PoolDonation& operator=(const PoolDonation&) = delete;

    /// The kept job, or an empty one.
    Job take() noexcept;
    /// Runs a taken job on this thread as a pool worker would.
    static void run(Job& job);

    /// The pool's side: keeps `job` when this thread's PoolDonation has a
    /// Window open and holds nothing yet.
    static bool keep(Job& job) noexcept;

private:
    Job job_;
    PoolDonation* previous_;
    bool open_ = false;
};

}  // namespace platform
