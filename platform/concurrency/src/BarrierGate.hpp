#pragma once
// The executor of a concurrent dispatch queue: jobs run on the pool at the
// same time, except barrier jobs, which run alone once everything submitted
// before them has finished; jobs submitted after a barrier wait for it.
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "platform/concurrency/Executor.hpp"

namespace platform::detail {

class BarrierGate final : public Executor {
public:
    explicit BarrierGate(std::string label) : label_(std::move(label)) {}

    void enqueue(Job job) override { submit(std::move(job), false); }
    void submit(Job job, bool barrier);
    std::string_view label() const noexcept override { return label_; }
    bool isExclusive() const noexcept override { return false; }

private:
    struct Item {
        Job job;
        bool barrier;
    };
    void pumpLocked(std::unique_lock<std::mutex>& lock);
    void finished(bool barrier);

    std::string label_;
    std::mutex mutex_;
    std::deque<Item> pending_;
    int running_ = 0;
    bool barrierRunning_ = false;
};

}  // namespace platform::detail
