#pragma once
// Animations started while an interactive transition is being set up hold
// still until the interaction finishes or cancels (see
// ViewControllerTransitioning.hpp).
#include <functional>
#include <memory>
#include <vector>

namespace platform::ui::detail {

class HeldAnimations {
public:
    struct Held {
        double duration = 0;
        std::function<void(double after, bool restore)> release;  // schedules completion
    };
    void add(Held held) { held_.push_back(std::move(held)); }
    /// Completes the held animations over the rest of their durations.
    void finish(double percent, double speed);
    /// Restores the animated values, completing over the part already done.
    void cancel(double percent, double speed);
    double longestDuration() const;

private:
    std::vector<Held> held_;
};

/// While set, new view animations are held by this collection.
void setHoldingAnimations(HeldAnimations* holder);
HeldAnimations* holdingAnimations();

}  // namespace platform::ui::detail
