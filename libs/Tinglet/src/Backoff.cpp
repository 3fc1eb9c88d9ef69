/*
 * Keeps failures and skips in counters shared by the closures, so copies of one back-off count
 * together.
 */
#include "Tinglet/Backoff.hpp"

#include <algorithm>

namespace tinglet {

std::int64_t Backoff::requiredSkips(std::int64_t failures) noexcept {
    // The clamp bounds the shift: 3 failures need 7 skips, 10 or more need 1023, zero or fewer
    // need none.
    const std::int64_t exponent = std::clamp<std::int64_t>(failures, 0, 10);
    return (std::int64_t{1} << exponent) - 1;
}

Backoff Backoff::exponential(std::shared_ptr<Counters> counters) {
    return Backoff{
        [counters] { return counters->skips >= requiredSkips(counters->failures); },
        [counters] { counters->skips = 0; },
        [counters] { counters->skips += 1; },
        [counters] { counters->failures += 1; },
        [counters] {
            counters->failures = 0;
            counters->skips = 0;
        },
    };
}

}  // namespace tinglet
