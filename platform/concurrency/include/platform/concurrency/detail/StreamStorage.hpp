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
class StreamStorage : public std::enable_shared_from_this<StreamStorage<T>> {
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
    // in one go, `taken_` from `next_` to `end_`, is its own and needs no
    // lock: the two vectors trade places when the consumer's is used up, so
    // that a steady stream allocates nothing and an element costs no more
    // than its move (what was moved out goes with the rest of its batch).

    /// Parks the consumer; returns false (parking nothing) when an element
    /// or the end is already there.
    bool park(Resumer resumer) {
        std::lock_guard lock(mutex_);
        if (holds() || !buffer_.empty() || ended_) return false;
        if (waiter_) fatalError("An async stream was iterated by two tasks at once");
        waiter_ = std::move(resumer);
        return true;
    }
    /// Whether the consumer's side holds an element (no lock: it is the
    /// consumer's own).
    [[gnu::always_inline]] bool holds() const noexcept { return next_ != end_; }
    /// The next element the consumer's side holds, moved out without a lock;
    /// only when holds().
    [[gnu::always_inline]] std::optional<T> takeHeld() {
        std::optional<T> value(std::in_place, std::move(taken_[next_++]));
        if (next_ == end_) [[unlikely]]
            release();
        return value;
    }
    /// Makes the consumer's side hold an element: when what was taken before
    /// is used up, takes the whole buffer under one lock. False when there is
    /// none, and then `ended` tells whether the stream has ended.
    bool refillHeld(bool& ended) {
        if (holds()) return true;
        std::lock_guard lock(mutex_);
        if (buffer_.empty()) {
            ended = ended_.has_value();
            return false;
        }
        refill();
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
    /// Makes the consumer's side hold the next element, after a suspension
    /// or at the end: false at the end (the throwing kind throws its error
    /// once instead) and once the stream was cancelled, which gives nothing
    /// more.
    bool holdNext(bool throwing) {
        std::exception_ptr error;
        {
            std::lock_guard lock(mutex_);
            if (ended_ == StreamTermination::cancelled) {
                release();
                return false;
            }
            if (!holds() && !buffer_.empty()) refill();
            if (!holds() && throwing && error_) error = std::exchange(error_, nullptr);
        }
        if (holds()) return true;
        if (error) std::rethrow_exception(error);
        return false;
    }

private:
    /// The consumer's side used up: the buffer becomes it (under the lock).
    void refill() {
        release();
        taken_.swap(buffer_);
        end_ = taken_.size();
    }
    /// Drops what the consumer's side holds, keeping its room.
    [[gnu::noinline]] void release() {
        taken_.clear();
        next_ = 0;
        end_ = 0;
    }
    /// Moves up to `max` elements of the consumer's side to `out`.
    std::size_t moveOut(std::vector<T>& out, std::size_t max) {
        const std::size_t n = std::min(max, end_ - next_);
        const auto from = taken_.begin() + static_cast<std::ptrdiff_t>(next_);
        out.insert(out.end(), std::make_move_iterator(from), std::make_move_iterator(from + static_cast<std::ptrdiff_t>(n)));
        next_ += n;
        if (next_ == end_) release();
        return n;
    }

    mutable std::mutex mutex_;
    std::vector<T> buffer_;
    std::optional<StreamTermination> ended_;
    std::exception_ptr error_;
    TerminationHandler handler_;
    std::optional<Resumer> waiter_;
    std::vector<T> taken_;  // the consumer's own, from next_ to end_
    std::size_t next_ = 0;
    std::size_t end_ = 0;  // taken_.size(), kept apart so that a check is one load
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
    explicit StreamNextAwaiter(StreamStorage<T>& storage) noexcept : storage_(&storage) {}
    [[gnu::always_inline]] bool await_ready() {
        if (auto* ctx = currentTask(); ctx && ctx->isCancelledRelaxed()) [[unlikely]]
            return endCancelled();
        // The usual case, an element the consumer's side holds, stays small
        // enough to be inlined into the consuming loop: await_resume moves
        // it out. The rest (taking the buffer under its lock, the end,
        // parking) is out of line.
        if (storage_->holds()) [[likely]]
            return true;
        return refill();
    }
    bool await_suspend(std::coroutine_handle<> h) {
        slow_ = true;
        auto resumer = Resumer::current(h, "iterating an async stream");
        auto ctx = resumer.ctx;
        std::weak_ptr<StreamStorage<T>> weak = storage_->weak_from_this();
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
        if (slow_ && !resumeSlow()) [[unlikely]]
            return std::nullopt;
        return storage_->takeHeld();
    }

private:
    [[gnu::noinline]] bool endCancelled() {
        slow_ = true;
        storage_->terminate(StreamTermination::cancelled);
        return true;
    }
    /// The consumer's side used up: the buffer becomes it when it holds
    /// anything; otherwise the end, or the consumer parks.
    [[gnu::noinline]] bool refill() {
        bool ended = false;
        if (storage_->refillHeld(ended)) return true;
        slow_ = true;
        return ended;
    }
    /// After the cancellation, the end, or a suspension: whether there is an
    /// element to take (none once the stream was cancelled).
    [[gnu::noinline]] bool resumeSlow() {
        if (hooked_) {
            if (auto* ctx = currentTask()) ctx->clearCancelHook();
        }
        return storage_->holdNext(Throwing);
    }

    StreamStorage<T>* storage_;
    bool slow_ = false;    // not the usual case: await_resume asks holdNext()
    bool hooked_ = false;  // parked with the task's cancel hook set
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
    StreamNextAwaiter<T, Throwing> next() const { return StreamNextAwaiter<T, Throwing>(*storage_); }

    /// Moves up to `max` elements that are already buffered to the end of
    /// `out`, without waiting, and returns how many: for a consumer that
    /// takes what has arrived as one batch after next() gave the first. The
    /// end, and the error of a throwing stream, still come from next().
    std::size_t takeBuffered(std::vector<T>& out, std::size_t max) const {
        return storage_->takeBuffered(out, max);
    }

protected:
    explicit StreamBase(std::shared_ptr<StreamStorage<T>> storage)
        : consumer_(std::make_shared<StreamConsumer<T>>(std::move(storage))), storage_(consumer_->storage.get()) {}
    template <class Build>
    explicit StreamBase(Build& build, int) : StreamBase(std::make_shared<StreamStorage<T>>()) {
        build(Continuation(consumer_->storage));
    }

private:
    std::shared_ptr<StreamConsumer<T>> consumer_;
    StreamStorage<T>* storage_;  // consumer_'s, read by each next() without going through it
};

}  // namespace detail
}  // namespace platform
