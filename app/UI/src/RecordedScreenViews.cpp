/*
 * Keeps the tracked screen names in memory in call order, repeats included; one mutex guards the
 * list, and readers get copies, so they can walk a result while other threads add to it.
 */
#include "QuorvoUI/RecordedScreenViews.hpp"

namespace quorvo::ui {

void RecordedScreenViews::trackScreenName(const std::string& name, bool withTrackId) {
    std::lock_guard lock(mutex_);
    views_.push_back({name, withTrackId});
}

std::vector<RecordedScreenViews::ScreenView> RecordedScreenViews::screenViews() const {
    std::lock_guard lock(mutex_);
    return views_;
}

std::vector<std::string> RecordedScreenViews::names() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& v : views_) out.push_back(v.name);
    return out;
}

void RecordedScreenViews::clear() {
    std::lock_guard lock(mutex_);
    views_.clear();
}

}  // namespace quorvo::ui
