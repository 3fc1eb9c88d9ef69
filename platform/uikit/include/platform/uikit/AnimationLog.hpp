#pragma once
// The log of every animation the UI started: view animations (with the
// properties their blocks changed), springs, transitions, keyframes,
// property animators, layer animations and table row animations. Tests read
// it to check what moved, for how long, with which curve; a reset (and
// clear()) empties it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/AnimationOptions.hpp"

namespace platform::ui {

struct AnimationRecord {
    struct Change {
        std::string target;    // the view's dump name ("Label#title") or layer name
        std::string property;  // "frame", "alpha", "backgroundColor", ...
        friend bool operator==(const Change&, const Change&) = default;
    };

    std::uint64_t id = 0;
    /// "animate", "spring", "transition", "keyframes", "propertyAnimator",
    /// "layer", "rows".
    std::string kind;
    std::vector<Change> changes;
    double duration = 0;
    double delay = 0;
    AnimationOptions options = 0;
    AnimationCurve curve = AnimationCurve::easeInOut;
    std::optional<double> dampingRatio;     // springs
    std::optional<double> initialVelocity;  // springs
    std::string keyPath;                    // layer animations; row animation style
    double startTime = 0;                   // platform clock, seconds
    /// Set when the completion ran: true when finished, false when cut short.
    std::optional<bool> finished;

    bool changed(const std::string& target, const std::string& property) const;
};

class AnimationLog {
public:
    static std::vector<AnimationRecord> records();
    static void clear();
    /// The last record, if any.
    static std::optional<AnimationRecord> last();

    // Used by the animating parts of the UI layer.
    static std::uint64_t append(AnimationRecord record);
    static void addChange(std::uint64_t id, AnimationRecord::Change change);
    static void markFinished(std::uint64_t id, bool finished);
};

}  // namespace platform::ui
