#pragma once
// The buffer shared by an async stream, its continuation and its one
// consumer. Internal; see AsyncStream and AsyncThrowingStream.
#include <algorithm>
#include <coroutine>
#include <cstddef>
#include <exception>
#include <iterator>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/concurrency/detail/TaskContext.hpp"
#include "platform/core/Fatal.hpp"

namespace platform {

/// Why a stream ended, as its termination handler is told.
enum class StreamTermination { finished, cancelled };

/// What a yield did: buffered the element, or dropped it because the stream
/// had already ended.
enum class YieldResult { enqueued, terminated };

namespace detail {

template <class T>
class StreamStorage {
public:
    using TerminationHandler = std::function<void(StreamTermination)>;

    YieldResult yield(T value) {
        std::optional<Resumer> wake;
        {
            std::lock_guard lock(mutex_);
            if (ended_) return YieldResult::terminated;
            buffer_.push_back(std::move(value));
            wake.swap(waiter_);
        }
        if (wake) (*wake)();
        return YieldResult::enqueued;
    }

    /// Buffers every value of `values` in order under one lock, waking a
    /// parked consumer once for all of them.
    YieldResult yieldAll(const std::vector<T>& values) {
        if (values.empty()) return isTerminated() ? YieldResult::terminated : YieldResult::enqueued;
        std::optional<Resumer> wake;
        {
            std::lock_guard lock(mutex_);
            if (ended_) return YieldResult::terminated;
            buffer_.insert(buffer_.end(), values.begin(), values.end());
            wake.swap(waiter_);
        }
        if (wake) (*wake)();
        return YieldResult::enqueued;
    }

    /// Ends the stream: finished (with an optional error) or cancelled. The
    /// first call wins; later ones do nothing.
    void terminate(StreamTermination how, std::exception_ptr error = nullptr) {
        TerminationHandler handler;
        std::optional<Resumer> wake;
        std::vector<T> dropped;
        {
            std::lock_guard lock(mutex_);
            if (ended_) return;
            ended_ = how;
            error_ = std::move(error);
            if (how == StreamTermination::cancelled) dropped.swap(buffer_);
            handler.swap(handler_);
            wake.swap(waiter_);
        }
        if (handler) handler(how);
        if (wake) (*wake)();
    }

    /// Installs the termination handler; on a stream that has already ended
    /// it is called at once with the way it ended.
    void setOnTermination(TerminationHandler handler) {
        std::optional<StreamTermination> ended;
        {
            std::lock_guard lock(mutex_);
            if (!ended_) {
                handler_ = std::move(handler);
                return;
            }
            ended = ended_;
        }
        if (handler) handler(*ended);
    }

    bool isTerminated() const {
        std::lock_guard lock(mutex_);
        return ended_.has_value();
    }

    // Consumer side: one consumer at a time (copies of a stream iterated one
    // after another share it). What the consumer has moved out of the buffer
    // in one go, `taken_` from `next_` on, is its own and needs no lock: the
    // two vectors trade places when the consumer's is used up, so that a
    // steady stream allocates nothing and an element costs no more than
    // its move (what was moved out goes with the rest of its batch).

    /// Parks the consumer; returns false (parking nothing) when an element
    /// or the end is already there.
    bool park(Resumer resumer) {
        std::lock_guard lock(mutex_);
        if (next_ < taken_.size() || !buffer_.empty() || ended_) return false;
        if (waiter_) fatalError("An async stream was iterated by two tasks at once");
        waiter_ = std::move(resumer);
        return true;
    }
    /// The next element, moved into `out` (true); false when there is none,
    /// and then `ended` tells whether the stream has ended. Takes the whole
    /// buffer under one lock when what was taken before is used up.
    bool poll(std::optional<T>& out, bool& ended) {
        if (takeHeld(out)) return true;
        {
            std::lock_guard lock(mutex_);
            if (buffer_.empty()) {
                ended = ended_.has_value();
                return false;
            }
            refill();
        }
        return takeHeld(out);
    }
    /// The next element the consumer's side already holds, moved into `out`
    /// without a lock (true); false when it holds none.
    [[gnu::always_inline]] bool takeHeld(std::optional<T>& out) {
        if (next_ == taken_.size()) return false;
        out.emplace(std::move(taken_[next_++]));
        if (next_ == taken_.size()) release();
        return true;
    }
    /// Moves up to `max` elements to the end of `out`, without waiting;
    /// returns how many.
    std::size_t takeBuffered(std::vector<T>& out, std::size_t max) {
        std::size_t n = moveOut(out, max);
        if (n == max) return n;
        {
            std::lock_guard lock(mutex_);
            if (buffer_.empty()) return n;
            refill();
        }
        return n + moveOut(out, max - n);
    }
    /// The next element, or nothing at the end (the throwing kind throws its
    /// error once); a cancelled stream gives nothing more.
    std::optional<T> take(bool throwing) {
        std::exception_ptr error;
        {
            std::lock_guard lock(mutex_);
            if (ended_ == StreamTermination::cancelled) {
                release();
                return std::nullopt;
            }
            if (next_ == taken_.size() && !buffer_.empty()) refill();
            if (next_ == taken_.size() && throwing && error_) error = std::exchange(error_, nullptr);
        }
        if (next_ < taken_.size()) {
            std::optional<T> v(std::move(taken_[next_++]));
            if (next_ == taken_.size()) release();
            return v;
        }
        if (error) std::rethrow_exception(error);
        return std::nullopt;
    }

private:
    /// The consumer's side used up: the buffer becomes it (under the lock).
    void refill() {
        release();
        taken_.swap(buffer_);
    }
    /// Drops what the consumer's side holds, keeping its room.
    void release() {
        taken_.clear();
        next_ = 0;
    }
    /// Moves up to `max` elements of the consumer's side to `out`.
    std::size_t moveOut(std::vector<T>& out, std::size_t max) {
        const std::size_t n = std::min(max, taken_.size() - next_);
        const auto from = taken_.begin() + static_cast<std::ptrdiff_t>(next_);
        out.insert(out.end(), std::make_move_iterator(from), std::make_move_iterator(from + static_cast<std::ptrdiff_t>(n)));
        next_ += n;
        if (next_ == taken_.size()) release();
        return n;
    }

    mutable std::mutex mutex_;
    std::vector<T> buffer_;
    std::optional<StreamTermination> ended_;
    std::exception_ptr error_;
    TerminationHandler handler_;
    std::optional<Resumer> waiter_;
    std::vector<T> taken_;  // the consumer's own, from next_ on
    std::size_t next_ = 0;
};

/// The consumer's hold on a stream: when the last copy of the stream goes,
/// the stream ends as cancelled.
template <class T>
struct StreamConsumer {
    explicit StreamConsumer(std::shared_ptr<StreamStorage<T>> s) : storage(std::move(s)) {}
    StreamConsumer(const StreamConsumer&) = delete;
    StreamConsumer& operator=(const StreamConsumer&) = delete;
    ~StreamConsumer() { storage->terminate(StreamTermination::cancelled); }

    const std::shared_ptr<StreamStorage<T>> storage;
};

template <class T, bool Throwing>
class StreamContinuation {
public:
    explicit StreamContinuation(std::shared_ptr<StreamStorage<T>> storage) : storage_(std::move(storage)) {}

    /// Buffers `value` for the consumer (dropped once the stream has ended).
    YieldResult yield(T value) const { return storage_->yield(std::move(value)); }
    /// Buffers every value in order, as one hand-over: a waiting consumer is
    /// woken once for all of them (dropped once the stream has ended).
    YieldResult yieldAll(const std::vector<T>& values) const { return storage_->yieldAll(values); }
    /// Ends the stream; the consumer receives what is buffered, then the end.
    void finish() const { storage_->terminate(StreamTermination::finished); }
    /// Ends the stream with an error the consumer receives after the
    /// buffered elements (throwing streams only).
    void finish(std::exception_ptr error) const
        requires Throwing
    {
        storage_->terminate(StreamTermination::finished, std::move(error));
    }
    template <class E>
        requires(Throwing && std::is_base_of_v<std::exception, std::decay_t<E>>)
    void finishThrowing(E&& error) const {
        finish(std::make_exception_ptr(std::forward<E>(error)));
    }
    /// Called once when the stream ends: finished, or cancelled (the
    /// consumer's task was cancelled, or the consumer dropped the stream).
    void setOnTermination(std::function<void(StreamTermination)> handler) const {
        storage_->setOnTermination(std::move(handler));
    }
    bool isTerminated() const { return storage_->isTerminated(); }

private:
    std::shared_ptr<StreamStorage<T>> storage_;
};

template <class T, bool Throwing>
class StreamNextAwaiter {
public:
    /// `storage` belongs to the stream being iterated, alive while it is awaited.
    explicit StreamNextAwaiter(const std::shared_ptr<StreamStorage<T>>& storage) noexcept
        : storage_(storage.get()), owner_(&storage) {}
    [[gnu::always_inline]] bool await_ready() {
        if (auto* ctx = currentTask(); ctx && ctx->isCancelled()) [[unlikely]]
            return endCancelled();
        // An element that is there is taken here (the buffer moves to the
        // consumer's side under one lock when its side is used up) and
        // handed back by await_resume. The usual case, an element the
        // consumer's side holds, stays small enough to be inlined into the
        // consuming loop; the rest is out of line.
        if (storage_->takeHeld(ready_)) [[likely]]
            return true;
        return pollBuffer();
    }
    bool await_suspend(std::coroutine_handle<> h) {
        auto resumer = Resumer::current(h, "iterating an async stream");
        auto ctx = resumer.ctx;
        std::weak_ptr<StreamStorage<T>> weak = *owner_;
        if (!ctx->setCancelHook([weak] {
                if (auto s = weak.lock()) s->terminate(StreamTermination::cancelled);
            })) {
            storage_->terminate(StreamTermination::cancelled);
            return false;
        }
        hooked_ = true;
        if (storage_->park(std::move(resumer))) return true;
        ctx->clearCancelHook();
        hooked_ = false;
        return false;
    }
    [[gnu::always_inline]] std::optional<T> await_resume() {
        if (ready_ && !hooked_) [[likely]]
            return std::move(ready_);
        return resumeParked();
    }

private:
    [[gnu::noinline]] bool endCancelled() {
        storage_->terminate(StreamTermination::cancelled);
        return true;
    }
    [[gnu::noinline]] bool pollBuffer() {
        bool ended = false;
        return storage_->poll(ready_, ended) || ended;
    }
    [[gnu::noinline]] std::optional<T> resumeParked() {
        if (hooked_) {
            if (auto* ctx = currentTask()) ctx->clearCancelHook();
        }
        if (ready_) return std::move(ready_);
        return storage_->take(Throwing);
    }

    StreamStorage<T>* storage_;
    const std::shared_ptr<StreamStorage<T>>* owner_;
    std::optional<T> ready_;
    bool hooked_ = false;
};

/// What AsyncStream and AsyncThrowingStream share: creation and next().
template <class Derived, class T, bool Throwing>
class StreamBase {
public:
    using Element = T;
    using Continuation = StreamContinuation<T, Throwing>;

    /// A new stream and its continuation.
    static std::pair<Derived, Continuation> makeStream() {
        auto storage = std::make_shared<StreamStorage<T>>();
        return {Derived(storage), Continuation(storage)};
    }

    /// co_await next(): the next element, or nullopt at the end (the throwing
    /// kind throws its finishing error once, after the buffered elements).
    StreamNextAwaiter<T, Throwing> next() const { return StreamNextAwaiter<T, Throwing>(consumer_->storage); }

    /// Moves up to `max` elements that are already buffered to the end of
    /// `out`, without waiting, and returns how many: for a consumer that
    /// takes what has arrived as one batch after next() gave the first. The
    /// end, and the error of a throwing stream, still come from next().
    std::size_t takeBuffered(std::vector<T>& out, std::size_t max) const {
        return consumer_->storage->takeBuffered(out, max);
    }

protected:
    explicit StreamBase(std::shared_ptr<StreamStorage<T>> storage)
        : consumer_(std::make_shared<StreamConsumer<T>>(std::move(storage))) {}
    template <class Build>
    explicit StreamBase(Build& build, int) : StreamBase(std::make_shared<StreamStorage<T>>()) {
        build(Continuation(consumer_->storage));
    }

private:
    std::shared_ptr<StreamConsumer<T>> consumer_;
};

}  // namespace detail
}  // namespace platform
