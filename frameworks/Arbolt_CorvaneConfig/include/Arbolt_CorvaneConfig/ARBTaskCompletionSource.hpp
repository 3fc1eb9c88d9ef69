#pragma once
// A one-shot completion source: its task completes once; a later result is
// ignored; continuations added while pending run, in order, on the thread
// that completes it, and those added afterwards run at once.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/JSONNode.hpp"

namespace arbolt {

class ARBTaskCompletionSource {
public:
    using Result = std::optional<platform::JSONObject>;

    bool isCompleted() const noexcept { return completed_; }
    const Result& result() const noexcept { return result_; }

    /// False (and nothing happens) when the task had completed already.
    bool trySetResult(Result result) {
        if (completed_) return false;
        completed_ = true;
        result_ = std::move(result);
        auto continuations = std::move(continuations_);
        continuations_.clear();
        for (auto& continuation : continuations) continuation();
        return true;
    }

    void continueWith(std::function<void()> continuation) {
        if (completed_) {
            continuation();
        } else {
            continuations_.push_back(std::move(continuation));
        }
    }

private:
    bool completed_ = false;
    Result result_;
    std::vector<std::function<void()>> continuations_;
};

}  // namespace arbolt
