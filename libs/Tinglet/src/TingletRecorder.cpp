/*
 * Keeps tracked calls in a list guarded by one mutex; reading returns a copy, so a caller can walk
 * it while recording goes on.
 */
#include "Tinglet/TingletRecorder.hpp"

namespace tinglet {

void TingletRecorder::record(TrackedCall call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
}

std::vector<TrackedCall> TingletRecorder::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

void TingletRecorder::clear() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

}  // namespace tinglet
