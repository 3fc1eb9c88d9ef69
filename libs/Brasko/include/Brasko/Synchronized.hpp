#pragma once
// A value read by any number of readers at a time and written by one writer
// alone: a `write` block starts only after every block submitted before it
// has finished, and blocks submitted after it wait until it ends. Both
// operations block the calling thread until their block has run and hand
// back its result or rethrow its error; a write block's changes made before
// it threw stay. Blocks run on the calling thread.
//
// Calling `read` or `write` of an instance from inside one of its own blocks
// would wait behind itself; it stops the process with "Nested read blocks are
// not allowed" or "Nested write blocks are not allowed" instead. A block may
// use other instances freely.
//
// Each instance has a label, "Synchronized <type> - <UUID>", naming it in
// diagnostics of a wait that cannot end.
#include <string>
#include <utility>

#include "Brasko/ReadWriteGate.hpp"
#include "platform/concurrency/DispatchQoS.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/foundation/Coding.hpp"
#include "platform/foundation/UUID.hpp"

namespace brasko {

template <class T>
class Synchronized {
public:
    /// `qos` is recorded only, as the platform's queues record it.
    explicit Synchronized(T value, platform::DispatchQoS qos = platform::DispatchQoS::defaultQoS)
        : gate_("Synchronized " + platform::codingTypeName<T>() + " - " + platform::UUID().uuidString()),
          qos_(qos),
          value_(std::move(value)) {}
    Synchronized(const Synchronized&) = delete;
    Synchronized& operator=(const Synchronized&) = delete;

    /// Runs `block` with the current value, concurrently with other reads.
    template <class F>
    auto read(F&& block) const {
        if (isOnSynchronizationQueue()) platform::fatalError("Nested read blocks are not allowed");
        return gate_.read([&] { return block(std::as_const(value_)); });
    }

    /// Runs `block` alone with in-place access to the value.
    template <class F>
    auto write(F&& block) {
        if (isOnSynchronizationQueue()) platform::fatalError("Nested write blocks are not allowed");
        return gate_.write([&] { return block(value_); });
    }

    /// Whether the calling code already runs inside a block of this instance.
    bool isOnSynchronizationQueue() const noexcept { return gate_.isCurrent(); }

    const std::string& queueLabel() const noexcept { return gate_.label(); }
    platform::DispatchQoS qos() const noexcept { return qos_; }

private:
    mutable ReadWriteGate gate_;
    platform::DispatchQoS qos_;
    T value_;
};

}  // namespace brasko
