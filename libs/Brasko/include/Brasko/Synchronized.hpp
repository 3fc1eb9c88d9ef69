#pragma once
// A value guarded by a private concurrent dispatch queue: any number of
// `read` blocks run at the same time, a `write` block runs alone (after every
// block submitted before it, and before every block submitted after it). Both
// block the calling thread until their block has run and hand back its result
// or rethrow its error; a write block's changes made before it threw stay.
//
// Calling `read` or `write` of an instance from inside one of its own blocks
// would wait behind itself; it stops the process with "Nested read blocks are
// not allowed" or "Nested write blocks are not allowed" instead. Blocks of one
// instance may use other instances freely.
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/concurrency/DispatchQoS.hpp"
#include "platform/concurrency/DispatchQueue.hpp"
#include "platform/concurrency/DispatchSpecificKey.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/foundation/Coding.hpp"
#include "platform/foundation/UUID.hpp"

namespace brasko {

template <class T>
class Synchronized {
public:
    explicit Synchronized(T value, platform::DispatchQoS qos = platform::DispatchQoS::defaultQoS)
        : dispatchQueueLabelSpecificKey_(std::make_unique<platform::DispatchSpecificKey<std::string>>()),
          value_(std::move(value)) {
        // "Synchronized <type> - <UUID>": the queue carries its own label under
        // this instance's key, which is how nested use is recognised.
        std::string label =
            "Synchronized " + platform::codingTypeName<T>() + " - " + platform::UUID().uuidString();
        synchronizationQueue_ =
            platform::DispatchQueue::make(std::move(label), qos, platform::DispatchQueue::Kind::concurrent);
        synchronizationQueue_->setSpecific(*dispatchQueueLabelSpecificKey_,
                                           std::optional<std::string>(synchronizationQueue_->label()));
    }
    Synchronized(const Synchronized&) = delete;
    Synchronized& operator=(const Synchronized&) = delete;

    /// Runs `block` with the current value, concurrently with other reads.
    template <class F>
    auto read(F&& block) const {
        if (isOnSynchronizationQueue()) platform::fatalError("Nested read blocks are not allowed");
        return synchronizationQueue_->sync([&] { return block(std::as_const(value_)); });
    }

    /// Runs `block` alone with in-place access to the value.
    template <class F>
    auto write(F&& block) {
        if (isOnSynchronizationQueue()) platform::fatalError("Nested write blocks are not allowed");
        return synchronizationQueue_->syncBarrier([&] { return block(value_); });
    }

    /// Whether the calling code already runs on this instance's queue.
    bool isOnSynchronizationQueue() const {
        auto label = platform::DispatchQueue::getSpecific(*dispatchQueueLabelSpecificKey_);
        return label && *label == synchronizationQueue_->label();
    }

    /// The label of the private queue.
    const std::string& queueLabel() const noexcept { return synchronizationQueue_->label(); }

private:
    std::shared_ptr<platform::DispatchQueue> synchronizationQueue_;
    std::unique_ptr<platform::DispatchSpecificKey<std::string>> dispatchQueueLabelSpecificKey_;
    T value_;
};

}  // namespace brasko
