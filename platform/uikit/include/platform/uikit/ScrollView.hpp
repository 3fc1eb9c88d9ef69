#pragma once
// A scroll view: the content offset is the bounds origin. Dragging runs
// through its pan recogniser (the touch injector or the driver's scroll):
// will-begin-dragging, did-scroll per move (past the edges when it
// bounces), will-end-dragging (velocity and a changeable target offset),
// did-end-dragging, then, when the target differs from where the drag
// ended (a bounce back, paging), deceleration to the target over 0.3 s of
// platform time with will/did-end-decelerating. Animated offset changes
// end after 0.3 s with did-end-scrolling-animation.
#include <memory>
#include <utility>

#include "platform/uikit/GestureRecognizer.hpp"
#include "platform/uikit/View.hpp"

namespace platform::ui {

class ScrollView;

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView&) {}
    virtual void scrollViewWillBeginDragging(ScrollView&) {}
    virtual void scrollViewWillEndDragging(ScrollView&, Point velocity, Point& targetContentOffset) {}
    virtual void scrollViewDidEndDragging(ScrollView&, bool willDecelerate) {}
    virtual void scrollViewWillBeginDecelerating(ScrollView&) {}
    virtual void scrollViewDidEndDecelerating(ScrollView&) {}
    virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}
    virtual bool scrollViewShouldScrollToTop(ScrollView&) { return true; }
    virtual void scrollViewDidScrollToTop(ScrollView&) {}
    virtual void scrollViewDidChangeAdjustedContentInset(ScrollView&) {}
};

enum class KeyboardDismissMode { none = 0, onDrag = 1, interactive = 2 };
enum class ContentInsetAdjustmentBehavior { automatic = 0, scrollableAxes = 1, never = 2, always = 3 };

class ScrollView : public View {
public:
    ScrollView();
    explicit ScrollView(Rect frame);
    ~ScrollView() override;

    Point contentOffset() const { return bounds().origin; }
    void setContentOffset(Point offset, bool animated = false);
    Size contentSize() const { return contentSize_; }
    void setContentSize(Size size);
    EdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(EdgeInsets insets);
    /// The content inset plus the safe area, as the adjustment behaviour says.
    EdgeInsets adjustedContentInset() const;
    ContentInsetAdjustmentBehavior contentInsetAdjustmentBehavior = ContentInsetAdjustmentBehavior::automatic;
    EdgeInsets scrollIndicatorInsets;
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled);
    bool isPagingEnabled = false;
    bool bounces = true;
    bool alwaysBounceVertical = false;
    bool alwaysBounceHorizontal = false;
    bool showsVerticalScrollIndicator = true;
    bool showsHorizontalScrollIndicator = true;
    bool scrollsToTop = true;
    KeyboardDismissMode keyboardDismissMode = KeyboardDismissMode::none;
    double decelerationRate = 0.998;
    double minimumZoomScale = 1;
    double maximumZoomScale = 1;
    double zoomScale = 1;
    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return decelerating_; }
    bool isTracking() const { return dragging_; }
    std::weak_ptr<ScrollViewDelegate> scrollDelegate;

    PanGestureRecognizer& panGestureRecognizer();
    /// Its pan does not begin along an axis it cannot scroll when it scrolls
    /// along the other: the drag goes to a scroll view around it.
    bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) override;
    /// The smallest and largest offsets the content allows.
    Point minimumContentOffset() const;
    Point maximumContentOffset() const;
    void scrollRectToVisible(Rect rect, bool animated);
    /// Scrolls to the top as a tap on the status bar does.
    void scrollToTop();

    void appendDumpDetails(std::string& out) const override;
    /// Keeps a view resting at its top at the top when the adjusted inset
    /// changes (a bar above it appears), as the platform does.
    void layoutSubviews() override;

protected:
    /// Called when the offset changed (after did-scroll); tables lay out rows.
    virtual void contentOffsetDidChange() {}
    /// The delegate to tell about scrolling (tables and collections share
    /// theirs).
    virtual ScrollViewDelegate* scrollViewDelegate() const { return scrollDelegate.lock().get(); }
    void notifyDidScroll();

private:
    void handlePan(PanGestureRecognizer& pan);
    /// Whether a drag moves the content sideways and down (or bounces it).
    std::pair<bool, bool> scrollableAxes() const;
    void settleTo(Point target);
    Point clamp(Point offset) const;
    Size contentSize_;
    EdgeInsets contentInset_;
    bool scrollEnabled_ = true;
    bool dragging_ = false;
    bool decelerating_ = false;
    Point dragStart_;
    double restingTop_ = 0;  // the adjusted top inset the offset last rested at
    std::shared_ptr<PanGestureRecognizer> pan_;
    std::shared_ptr<void> pendingScroll_;
};

}  // namespace platform::ui
