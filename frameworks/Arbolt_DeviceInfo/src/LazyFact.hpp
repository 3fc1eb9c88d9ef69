#pragma once
// A process-wide fact computed once, on first read, even when first read
// from several threads at once; later reads take no lock. A fresh device
// (the platform's reset) forgets every fact, as a new process would.
#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

namespace arbolt::detail {

/// Registers `forget` to run on the platform's reset, until the returned
/// registration is cancelled.
std::size_t onDeviceReset(std::function<void()> forget);
void cancelDeviceReset(std::size_t registration);

template <class T>
class LazyFact {
public:
    explicit LazyFact(std::function<T()> compute)
        : compute_(std::move(compute)), registration_(onDeviceReset([this] { forget(); })) {}
    ~LazyFact() { cancelDeviceReset(registration_); }
    LazyFact(const LazyFact&) = delete;
    LazyFact& operator=(const LazyFact&) = delete;

    const T& get() {
        if (!ready_.load(std::memory_order_acquire)) {
            std::lock_guard lock(mutex_);
            if (!ready_.load(std::memory_order_relaxed)) {
                value_.emplace(compute_());
                ready_.store(true, std::memory_order_release);
            }
        }
        return *value_;
    }

private:
    void forget() {
        std::lock_guard lock(mutex_);
        ready_.store(false, std::memory_order_release);
        value_.reset();
    }

    std::function<T()> compute_;
    std::size_t registration_;
    std::mutex mutex_;
    std::atomic<bool> ready_{false};
    std::optional<T> value_;
};

}  // namespace arbolt::detail
