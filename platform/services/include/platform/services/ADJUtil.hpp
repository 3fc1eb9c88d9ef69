#pragma once
// The attribution SDK's utility functions that its retry handling uses.
#include <cstdint>
#include <string>

#include "platform/services/ADJBackoffStrategy.hpp"

namespace platform::services {

class ADJUtil {
public:
    /// Seconds to wait before retry number `retries` under the strategy; 0
    /// below the strategy's minimum. The random factor comes from a seeded
    /// generator (reset with the world), so runs are reproducible.
    static double waitingTime(std::int64_t retries, const ADJBackoffStrategy& strategy);
    /// A number of seconds as the SDK logs it, with one decimal ("2.5").
    static std::string secondsNumberFormat(double seconds);
};

}  // namespace platform::services
