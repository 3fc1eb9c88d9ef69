#pragma once
// How long the attribution SDK waits before retrying a package: an
// exponential wait from `minRetries` on, capped at `maxWait`, scaled by a
// random factor in [minRange, maxRange].
namespace platform::services {

struct ADJBackoffStrategy {
    int minRetries = 1;
    double secondMultiplier = 0.1;  // seconds
    double maxWait = 1;             // seconds
    double minRange = 0.5;
    double maxRange = 1.0;

    /// The strategy of regular packages.
    static ADJBackoffStrategy longWait() { return {1, 120, 24 * 60 * 60, 0.5, 1.0}; }
    /// The strategy of the first session (the install).
    static ADJBackoffStrategy shortWait() { return {1, 0.2, 60 * 60, 0.5, 1.0}; }
    static ADJBackoffStrategy testWait() { return {1, 0.2, 1, 0.5, 1.0}; }
    static ADJBackoffStrategy noWait() { return {100, 1, 1, 1.0, 1.0}; }
};

}  // namespace platform::services
