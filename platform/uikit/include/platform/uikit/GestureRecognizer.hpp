#pragma once
// Gesture recognisers with the platform's state machine. The touch injector
// (Window::sendTouch) hands every touch of a sequence to the recognisers of
// the touched view and its ancestors; a recogniser that begins (continuous)
// or recognises (discrete) makes the others fail unless a delegate lets them
// run together, and cancels the view's own touch handling when
// `cancelsTouchesInView`. Timing (long presses) runs on the platform clock.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/uikit/Touch.hpp"

namespace platform::ui {

class GestureRecognizer;
class View;

enum class GestureRecognizerState { possible, began, changed, ended, cancelled, failed };

/// "possible", "began", ...
std::string toString(GestureRecognizerState state);

class GestureRecognizerDelegate {
public:
    virtual ~GestureRecognizerDelegate() = default;
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer&) { return true; }
    virtual bool shouldRecognizeSimultaneously(GestureRecognizer&, GestureRecognizer& other) { return false; }
    virtual bool shouldReceiveTouch(GestureRecognizer&, const Touch&) { return true; }
};

class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
public:
    using Action = std::function<void(GestureRecognizer&)>;

    GestureRecognizer();
    explicit GestureRecognizer(Action action);
    virtual ~GestureRecognizer();
    GestureRecognizer(const GestureRecognizer&) = delete;
    GestureRecognizer& operator=(const GestureRecognizer&) = delete;

    /// Adds an action; returns a token for removeTarget.
    std::size_t addTarget(Action action);
    void removeTarget(std::size_t token);

    GestureRecognizerState state() const { return state_; }
    bool isEnabled() const { return enabled_; }
    /// Disabling cancels a recognition in progress.
    void setEnabled(bool enabled);
    /// The view it is attached to (cleared when that view ends).
    View* view() const { return view_; }
    std::weak_ptr<GestureRecognizerDelegate> delegate;
    bool cancelsTouchesInView = true;
    bool delaysTouchesBegan = false;
    bool delaysTouchesEnded = true;
    /// This recogniser waits for `other` to fail before it recognises.
    void requireToFail(std::shared_ptr<GestureRecognizer> other);

    std::size_t numberOfTouches() const { return touches_.size(); }
    /// The touch's location (the centroid of touches) in `view`'s coordinates.
    Point location(const View* in) const;

    /// "tap", "longPress", "pan", "swipe", "custom".
    virtual std::string kind() const { return "custom"; }
    /// Discrete recognisers go straight from possible to ended.
    virtual bool isDiscrete() const { return false; }

    // Driven by the touch injector.
    virtual void touchesBegan(const Touches& touches, const Event& event);
    virtual void touchesMoved(const Touches& touches, const Event& event);
    virtual void touchesEnded(const Touches& touches, const Event& event);
    virtual void touchesCancelled(const Touches& touches, const Event& event);
    /// Back to possible after a sequence ends.
    virtual void reset();

    /// Moves the state machine (as subclasses and custom recognisers do):
    /// entering began or ended from possible asks the delegate and the view
    /// first (a refusal fails the recogniser); every move to began, changed,
    /// ended or cancelled calls the actions.
    void setState(GestureRecognizerState state);

    /// Set by the touch injector when another recogniser won.
    bool isExcluded() const { return excluded_; }

protected:
    const Touches& currentTouches() const { return touches_; }

private:
    friend class View;
    friend class TouchInjection;
    bool mayBegin();
    View* view_ = nullptr;
    GestureRecognizerState state_ = GestureRecognizerState::possible;
    bool enabled_ = true;
    bool excluded_ = false;
    std::vector<std::pair<std::size_t, Action>> actions_;
    std::size_t nextToken_ = 1;
    Touches touches_;
    std::vector<std::weak_ptr<GestureRecognizer>> mustFail_;
};

class TapGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    int numberOfTapsRequired = 1;
    int numberOfTouchesRequired = 1;
    std::string kind() const override { return "tap"; }
    bool isDiscrete() const override { return true; }
    void touchesMoved(const Touches& touches, const Event& event) override;
    void touchesEnded(const Touches& touches, const Event& event) override;
    void touchesBegan(const Touches& touches, const Event& event) override;

private:
    Point start_;
};

/// Begins once `numberOfTouchesRequired` fingers have been held for
/// `minimumPressDuration` without moving; more fingers than that, a finger
/// lifted or moved too far first, and it fails.
class LongPressGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    ~LongPressGestureRecognizer() override;
    double minimumPressDuration = 0.5;
    int numberOfTouchesRequired = 1;
    int numberOfTapsRequired = 0;
    double allowableMovement = 10;
    std::string kind() const override { return "longPress"; }
    void touchesBegan(const Touches& touches, const Event& event) override;
    void touchesMoved(const Touches& touches, const Event& event) override;
    void touchesEnded(const Touches& touches, const Event& event) override;
    void touchesCancelled(const Touches& touches, const Event& event) override;
    void reset() override;

private:
    void cancelTimer();
    std::vector<std::pair<const Touch*, Point>> starts_;  // where each finger went down
    std::shared_ptr<void> timer_;
};

/// Begins when a finger moves 10 points while the number of fingers down is
/// within minimumNumberOfTouches...maximumNumberOfTouches.
class PanGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    int minimumNumberOfTouches = 1;
    int maximumNumberOfTouches = 1000;
    std::string kind() const override { return "pan"; }
    /// Movement since the pan began (or since setTranslation), in `view`'s
    /// coordinate space (window space for null).
    Point translation(const View* in) const;
    void setTranslation(Point translation, const View* in);
    /// Points per second of the last move.
    Point velocity(const View* in) const;
    void touchesBegan(const Touches& touches, const Event& event) override;
    void touchesMoved(const Touches& touches, const Event& event) override;
    void touchesEnded(const Touches& touches, const Event& event) override;
    void touchesCancelled(const Touches& touches, const Event& event) override;

private:
    Point start_;       // window space
    Point last_;
    Point offset_;      // translation set by the app
    Point velocity_;
    double lastTime_ = 0;
};

namespace SwipeDirection {
inline constexpr unsigned right = 1;
inline constexpr unsigned left = 2;
inline constexpr unsigned up = 4;
inline constexpr unsigned down = 8;
}  // namespace SwipeDirection

class SwipeGestureRecognizer : public GestureRecognizer {
public:
    using GestureRecognizer::GestureRecognizer;
    unsigned direction = SwipeDirection::right;
    int numberOfTouchesRequired = 1;
    std::string kind() const override { return "swipe"; }
    bool isDiscrete() const override { return true; }
    void touchesBegan(const Touches& touches, const Event& event) override;
    void touchesEnded(const Touches& touches, const Event& event) override;

private:
    Point start_;
};

}  // namespace platform::ui
