#pragma once
// Keeps every call of a recording monitoring client, from any thread.
#include <mutex>
#include <vector>

#include "Tinglet/TrackedCall.hpp"

namespace tinglet {

class TingletRecorder {
public:
    void record(TrackedCall call);
    std::vector<TrackedCall> calls() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<TrackedCall> calls_;
};

}  // namespace tinglet
