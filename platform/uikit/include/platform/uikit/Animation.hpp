#pragma once
// Layer animations: a base with timing, and the basic, keyframe, group and
// transition kinds. Added to a layer they are recorded; a finite one ends on
// the platform clock after duration x repeat count (twice that when it
// autoreverses), when it is removed from the layer (unless told to stay) and
// its delegate hears it stopped, finished. Removing one early tells the
// delegate "not finished". Infinite ones end only when removed.
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/AnimationValue.hpp"
#include "platform/uikit/MediaTimingFunction.hpp"

namespace platform::ui {

enum class FillMode { removed, forwards, backwards, both };

class Animation {
public:
    virtual ~Animation() = default;
    virtual std::shared_ptr<Animation> copy() const = 0;
    /// "basic", "keyframe", "group", "transition".
    virtual std::string kind() const = 0;

    double duration = 0;        // 0 means the default 0.25 s
    double beginTime = 0;       // delay from when it is added
    double timeOffset = 0;
    float repeatCount = 0;      // infinity: forever
    double repeatDuration = 0;
    bool autoreverses = false;
    double speed = 1;
    MediaTimingFunction timingFunction;
    FillMode fillMode = FillMode::removed;
    bool isRemovedOnCompletion = true;
    std::function<void()> didStart;
    std::function<void(bool finished)> didStop;

    static constexpr float infinity = std::numeric_limits<float>::infinity();
    /// Whole running time, infinite for endless repeats.
    double totalDuration() const;
};

class PropertyAnimation : public Animation {
public:
    std::string keyPath;
    bool isAdditive = false;
    bool isCumulative = false;
};

class BasicAnimation : public PropertyAnimation {
public:
    BasicAnimation() = default;
    explicit BasicAnimation(std::string path) { keyPath = std::move(path); }
    std::shared_ptr<Animation> copy() const override { return std::make_shared<BasicAnimation>(*this); }
    std::string kind() const override { return "basic"; }

    AnimationValue fromValue;
    AnimationValue toValue;
    AnimationValue byValue;
};

class KeyframeAnimation : public PropertyAnimation {
public:
    KeyframeAnimation() = default;
    explicit KeyframeAnimation(std::string path) { keyPath = std::move(path); }
    std::shared_ptr<Animation> copy() const override {
        return std::make_shared<KeyframeAnimation>(*this);
    }
    std::string kind() const override { return "keyframe"; }

    std::vector<AnimationValue> values;
    std::vector<double> keyTimes;
};

class AnimationGroup : public Animation {
public:
    std::shared_ptr<Animation> copy() const override { return std::make_shared<AnimationGroup>(*this); }
    std::string kind() const override { return "group"; }
    std::vector<std::shared_ptr<Animation>> animations;
};

/// A layer transition ("push" from the right and the like).
class Transition : public Animation {
public:
    std::shared_ptr<Animation> copy() const override { return std::make_shared<Transition>(*this); }
    std::string kind() const override { return "transition"; }
    std::string type = "fade";   // fade, moveIn, push, reveal
    std::string subtype;         // fromRight, fromLeft, fromTop, fromBottom
};

}  // namespace platform::ui
