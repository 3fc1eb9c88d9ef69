#pragma once
// Dispatch queues on the runtime's executors: DispatchQueue::main() is the
// main executor, global(qos) the shared pool, a serial queue a
// SerialExecutor, a concurrent queue the pool behind a barrier gate. Every
// delay runs on the Clock.
//
//   auto queue = DispatchQueue::make("com.quorvo.store");
//   queue->async([] { ... });
//   int n = queue->sync([&] { return items.size(); });
//   DispatchQueue::main().asyncAfter(DispatchTime::now() + 0.3, [] { ... });
//
// sync() waits for its block (which runs on the queue, after what was
// submitted before it) and returns its value or rethrows its error. A sync
// that would wait for itself (main.sync on main, sync onto a serial queue from
// inside it, a barrier sync from inside its concurrent queue) goes to
// fatalError, as it would deadlock on the device.
#include <cstddef>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/concurrency/DispatchQoS.hpp"
#include "platform/concurrency/DispatchSpecificKey.hpp"
#include "platform/concurrency/DispatchTime.hpp"
#include "platform/concurrency/DispatchWorkItem.hpp"
#include "platform/concurrency/Executor.hpp"

namespace platform {

class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
    struct Private {};

public:
    enum class Kind { serial, concurrent };

    /// A new queue (the platform's DispatchQueue(label:qos:attributes:)).
    static std::shared_ptr<DispatchQueue> make(std::string label, DispatchQoS qos = DispatchQoS::unspecified,
                                               Kind kind = Kind::serial);
    static DispatchQueue& main();
    static DispatchQueue& global(DispatchQoS qos = DispatchQoS::defaultQoS);

    DispatchQueue(Private, std::string label, DispatchQoS qos, Kind kind, std::shared_ptr<Executor> executor);
    DispatchQueue(const DispatchQueue&) = delete;
    DispatchQueue& operator=(const DispatchQueue&) = delete;

    const std::string& label() const noexcept { return label_; }
    DispatchQoS qos() const noexcept { return qos_; }
    bool isConcurrent() const noexcept { return kind_ == Kind::concurrent; }
    /// The executor the queue's blocks run on.
    Executor& executor() const noexcept { return *executor_; }

    /// The queue whose block the calling code runs in (main on the main
    /// thread outside any block), or nullptr.
    static DispatchQueue* current() noexcept;
    bool isCurrent() const noexcept { return current() == this; }

    void async(Job block) { submit(std::move(block), false); }
    /// QoS is recorded only.
    void async(DispatchQoS, Job block) { submit(std::move(block), false); }
    void async(DispatchWorkItem item) {
        submit([item] { item.perform(); }, false);
    }
    /// async(flags: .barrier): on a concurrent queue the block runs alone,
    /// after everything submitted before it; elsewhere like async.
    void asyncBarrier(Job block) { submit(std::move(block), true); }
    void asyncAfter(DispatchTime deadline, Job block);
    void asyncAfter(DispatchTime deadline, DispatchWorkItem item) {
        asyncAfter(deadline, [item] { item.perform(); });
    }

    template <class F>
    auto sync(F&& block) -> std::invoke_result_t<F&> {
        return syncRun(block, false);
    }
    /// sync(flags: .barrier).
    template <class F>
    auto syncBarrier(F&& block) -> std::invoke_result_t<F&> {
        return syncRun(block, true);
    }

    /// Stores (or, with nullopt, removes) a value under `key` on this queue.
    template <class T>
    void setSpecific(const DispatchSpecificKey<T>& key, std::optional<T> value) {
        setSpecificValue(&key, value ? std::make_shared<const T>(std::move(*value)) : nullptr);
    }
    /// This queue's value under `key`.
    template <class T>
    std::optional<T> specific(const DispatchSpecificKey<T>& key) const {
        auto v = specificValue(&key);
        if (!v) return std::nullopt;
        return *static_cast<const T*>(v.get());
    }
    /// The value under `key` of the queue the calling code runs on.
    template <class T>
    static std::optional<T> getSpecific(const DispatchSpecificKey<T>& key) {
        auto* q = current();
        return q ? q->specific(key) : std::nullopt;
    }

private:
    void submit(Job block, bool barrier);
    /// Runs `block` on the queue and waits for it (after the deadlock checks).
    void syncImpl(std::move_only_function<void()> block, bool barrier);
    std::shared_ptr<const void> specificValue(const void* key) const;
    void setSpecificValue(const void* key, std::shared_ptr<const void> value);

    template <class F>
    auto syncRun(F& block, bool barrier) -> std::invoke_result_t<F&> {
        using R = std::invoke_result_t<F&>;
        std::exception_ptr error;
        if constexpr (std::is_void_v<R>) {
            syncImpl([&] {
                try {
                    block();
                } catch (...) {
                    error = std::current_exception();
                }
            }, barrier);
            if (error) std::rethrow_exception(error);
        } else {
            std::optional<R> result;
            syncImpl([&] {
                try {
                    result.emplace(block());
                } catch (...) {
                    error = std::current_exception();
                }
            }, barrier);
            if (error) std::rethrow_exception(error);
            return std::move(*result);
        }
    }

    std::string label_;
    DispatchQoS qos_;
    Kind kind_;
    std::shared_ptr<Executor> executor_;
    mutable std::mutex specificsMutex_;
    std::map<const void*, std::shared_ptr<const void>> specifics_;
};

}  // namespace platform
