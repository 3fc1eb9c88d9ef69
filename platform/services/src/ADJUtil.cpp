/*
 * Works out how long to wait before a retry: growth by powers of two, a cap, then a random factor.
 * The random engine sits behind a mutex, starts from a fixed seed and returns to it when the reset
 * hook runs, so a sequence of waits can be repeated.
 */
#include "platform/services/ADJUtil.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <random>

#include "platform/core/ResetHooks.hpp"

namespace platform::services {
namespace {

struct Jitter {
    std::mutex mutex;
    std::mt19937_64 engine{20240601};
};

Jitter& jitter() {
    static Jitter j = [] {
        registerResetHook("platform.services.adjust.jitter", [] {
            std::lock_guard lock(jitter().mutex);
            jitter().engine.seed(20240601);
        });
        return Jitter{};
    }();
    return j;
}

double randomInRange(double low, double high) {
    if (high <= low) return low;
    auto& j = jitter();
    std::lock_guard lock(j.mutex);
    return std::uniform_real_distribution<double>(low, high)(j.engine);
}

}  // namespace

double ADJUtil::waitingTime(std::int64_t retries, const ADJBackoffStrategy& strategy) {
    if (retries < strategy.minRetries) return 0;
    // With minRetries 1 and secondMultiplier 2, retries 4 gives exponent 3 and 2 * 8 = 16 before
    // the cap. The limit of 62 keeps the cast to int in range.
    std::int64_t exponent = std::min<std::int64_t>(retries - strategy.minRetries, 62);
    double wait = std::min(strategy.secondMultiplier * std::ldexp(1.0, static_cast<int>(exponent)), strategy.maxWait);
    // The factor comes after the cap, so a maxRange above 1 can take the result past maxWait.
    return wait * randomInRange(strategy.minRange, strategy.maxRange);
}

std::string ADJUtil::secondsNumberFormat(double seconds) { return fmt::format("{:.1f}", seconds); }

}  // namespace platform::services
