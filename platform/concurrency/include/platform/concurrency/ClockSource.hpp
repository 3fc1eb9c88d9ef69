#pragma once
// What a clock implementation provides; see Clock for the contract.
#include <chrono>

#include "platform/concurrency/Clock.hpp"
#include "platform/concurrency/TimerHandle.hpp"

namespace platform {

class ClockSource {
public:
    virtual ~ClockSource() = default;
    virtual Clock::time_point now() const noexcept = 0;
    virtual std::chrono::system_clock::time_point wallNow() const noexcept = 0;
    virtual TimerHandle schedule(Clock::time_point deadline, Clock::Callback callback) = 0;
    virtual bool isManual() const noexcept { return false; }
};

}  // namespace platform
