#pragma once
// A back-off policy over repeated triggers: asked before each trigger
// whether to run, told of attempts, skips, failures and successes.
//
// exponential(): after F consecutive failed runs, 2^min(F, 10) - 1 triggers
// are skipped before the next run (0, 1, 3, 7 ... 1023); a success resets.
// Copies share their counters. Not synchronised: one serial queue uses it.
#include <cstdint>
#include <functional>
#include <memory>

namespace tinglet {

struct Backoff {
    std::function<bool()> shouldAttempt;
    std::function<void()> registerAttempt;
    std::function<void()> registerSkip;
    std::function<void()> registerFailure;
    std::function<void()> registerSuccess;

    struct Counters {
        std::int64_t failures = 0;
        std::int64_t skips = 0;
    };

    /// The standard policy; `counters` (shared) may be given to observe it.
    static Backoff exponential(std::shared_ptr<Counters> counters = std::make_shared<Counters>());
    /// Skips required after `failures` consecutive failures: 2^min(n, 10) - 1.
    static std::int64_t requiredSkips(std::int64_t failures) noexcept;
};

}  // namespace tinglet
