#pragma once
// Runs jobs one at a time in the order they were enqueued, on the shared
// pool. The executor of every actor and serial dispatch queue.
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "platform/concurrency/Executor.hpp"

namespace platform {

class SerialExecutor final : public Executor {
    struct Private {};

public:
    static std::shared_ptr<SerialExecutor> make(std::string label = "serial");
    SerialExecutor(Private, std::string label) : label_(std::move(label)) {}

    void enqueue(Job job) override;
    std::string_view label() const noexcept override { return label_; }

private:
    void drain();
    void scheduleLocked(std::unique_lock<std::mutex>& lock);

    std::string label_;
    std::mutex mutex_;
    std::deque<Job> jobs_;
    bool scheduled_ = false;
    unsigned long long generation_ = 0;
};

}  // namespace platform
