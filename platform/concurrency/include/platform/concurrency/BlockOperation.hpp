/*
 * Keeps a list of closures and runs them in the order they were added, on the thread that calls
 * main. The mutex guards only the list, not the running blocks.
 */
#pragma once
// An operation that runs blocks: main() runs each block in turn.
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/concurrency/Operation.hpp"

namespace platform {

class BlockOperation : public Operation {
public:
    explicit BlockOperation(std::function<void()> block) { blocks_.push_back(std::move(block)); }
    static std::shared_ptr<BlockOperation> make(std::function<void()> block) {
        return std::make_shared<BlockOperation>(std::move(block));
    }

    void addExecutionBlock(std::function<void()> block) {
        std::lock_guard lock(mutex_);
        blocks_.push_back(std::move(block));
    }

    void main() override {
        std::vector<std::function<void()>> blocks;
        {
            std::lock_guard lock(mutex_);
            // Copied so the blocks run unlocked and may call addExecutionBlock themselves; a block
            // added that late is not part of this run.
            blocks = blocks_;
        }
        for (auto& b : blocks) {
            // Calling an empty std::function would throw, so empty blocks are skipped.
            if (b) b();
        }
    }

private:
    std::mutex mutex_;
    std::vector<std::function<void()>> blocks_;
};

}  // namespace platform
