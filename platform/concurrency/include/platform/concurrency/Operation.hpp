#pragma once
// An operation: a unit of work with a life cycle, run by an OperationQueue or
// started directly.
//
// The base class is synchronous: start() runs main() on the calling thread
// and the operation is finished when start() returns. A cancelled operation
// is finished by start() without running main(). Subclasses that end later
// (isAsynchronous) override start(), isExecuting() and isFinished(), and
// announce changes of "isExecuting" and "isFinished" through
// willChangeValue()/didChangeValue(); that is how a queue learns that one has
// started and finished, and when the completion block runs.
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Operation : public std::enable_shared_from_this<Operation> {
public:
    /// Called for every will-change (prior = true) and did-change (false).
    using Observer = std::function<void(Operation&, std::string_view key, bool prior)>;

    Operation() = default;
    virtual ~Operation() = default;
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    /// Runs the operation (see the class comment). Starting one that is not
    /// ready or already executing goes to fatalError; a finished one is left
    /// alone.
    virtual void start();
    /// The work of a synchronous operation; does nothing by default.
    virtual void main() {}
    /// Marks the operation cancelled; the work has to look at isCancelled().
    virtual void cancel();

    virtual bool isCancelled() const { return cancelled_.load(); }
    virtual bool isReady() const { return true; }
    virtual bool isExecuting() const { return executing_.load(); }
    virtual bool isFinished() const { return finished_.load(); }
    virtual bool isAsynchronous() const { return false; }

    /// Runs once, on the pool, after the operation has finished.
    std::function<void()> completionBlock() const;
    void setCompletionBlock(std::function<void()> block);

    /// Key-value change notifications (keys such as "isExecuting",
    /// "isFinished", "isReady"), delivered to the observers on the calling
    /// thread.
    void willChangeValue(std::string_view key);
    void didChangeValue(std::string_view key);
    std::size_t addObserver(Observer observer);
    void removeObserver(std::size_t token);

    std::string name;

    /// Internal: claimed by the queue the operation is added to.
    bool claimForQueue() { return !queued_.exchange(true); }

private:
    void notify(std::string_view key, bool prior);

    std::atomic<bool> cancelled_{false};
    std::atomic<bool> executing_{false};
    std::atomic<bool> finished_{false};
    std::atomic<bool> queued_{false};
    std::atomic<bool> completionScheduled_{false};
    mutable std::mutex mutex_;
    std::function<void()> completion_;
    std::vector<std::pair<std::size_t, Observer>> observers_;
    std::size_t nextToken_ = 1;
};

}  // namespace platform
