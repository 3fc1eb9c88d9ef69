#pragma once
// An operation for work that ends later than the call that starts it: its
// block receives a completion callback and must call it exactly once, from
// any thread, when the work has ended. The operation reports itself as
// asynchronous and announces "isExecuting" and "isFinished" changes, which is
// how an operation queue learns that it started and finished.
//
// start(): an operation that is not ready stops the process with "Operation
// is not ready to be started", one already executing with "Operation is
// already executing"; a finished one is left alone; a cancelled one becomes
// finished without calling its block. Otherwise it becomes executing and
// calls the block on the calling thread. The completion callback (which keeps
// the operation alive) makes it not executing, then finished.
#include <atomic>
#include <functional>
#include <memory>

#include "platform/concurrency/Operation.hpp"

namespace brasko {

class AsyncBlockOperation : public platform::Operation {
public:
    using Completion = std::function<void()>;
    using Block = std::function<void(Completion)>;

    /// Create it with make() (or std::make_shared): the completion callback
    /// holds the operation through a shared pointer.
    explicit AsyncBlockOperation(Block block);
    static std::shared_ptr<AsyncBlockOperation> make(Block block);

    bool isAsynchronous() const override { return true; }
    bool isExecuting() const override { return executing_.load(); }
    bool isFinished() const override { return finished_.load(); }
    /// Will-change "isExecuting", store, did-change "isExecuting".
    void setExecuting(bool executing);
    /// Will-change "isFinished", store, did-change "isFinished".
    void setFinished(bool finished);

    void start() override;

private:
    Block block_;
    std::atomic<bool> executing_{false};
    std::atomic<bool> finished_{false};
};

}  // namespace brasko
