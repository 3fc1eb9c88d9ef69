/*
 * Implements a scrolling view whose scroll position is the origin of its own bounds, so moving the
 * content means changing that origin and then announcing it through notifyDidScroll. Changes come
 * from the pan gesture, from programmatic calls that end in setContentOffset, and from layout when
 * the top inset changes. The limits derive from content size, bounds and adjusted insets, and a
 * released drag is brought back inside them by settleTo. Offsets jump at once; only the delegate's
 * end-of-movement callbacks are delayed, through scheduled calls that hold the view weakly.
 */
#include "platform/uikit/ScrollView.hpp"

#include <algorithm>
#include <cmath>

#include "MainThread.hpp"
#include "platform/uikit/NavigationBar.hpp"

namespace platform::ui {

namespace {
constexpr double kScrollDuration = 0.3;
}

ScrollView::ScrollView() : ScrollView(Rect{}) {}

ScrollView::ScrollView(Rect frame) : View(frame), pan_(std::make_shared<PanGestureRecognizer>()) {
    setClipsToBounds(true);
    // The handler finds its view through the recognizer instead of capturing this, so the closure
    // stored in pan_ holds no pointer to the view.
    pan_->addTarget([](GestureRecognizer& r) {
        if (auto* sv = dynamic_cast<ScrollView*>(r.view())) sv->handlePan(static_cast<PanGestureRecognizer&>(r));
    });
    addGestureRecognizer(pan_);
}

ScrollView::~ScrollView() {
    if (pendingScroll_) std::static_pointer_cast<detail::ScheduledCall>(pendingScroll_)->cancel();
}

PanGestureRecognizer& ScrollView::panGestureRecognizer() { return *pan_; }

// An axis scrolls when content plus insets exceeds the bounds, or when bouncing is forced. Content
// 600 high with insets of 20 and 30 needs 650, so it scrolls in a height of 640 but not in 650.
std::pair<bool, bool> ScrollView::scrollableAxes() const {
    const Size b = bounds().size;
    const EdgeInsets a = adjustedContentInset();
    return {alwaysBounceHorizontal || contentSize_.width + a.horizontal() > b.width,
            alwaysBounceVertical || contentSize_.height + a.vertical() > b.height};
}

bool ScrollView::gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
    if (&recognizer != pan_.get()) return View::gestureRecognizerShouldBegin(recognizer);
    // A view that scrolls along one axis only leaves a drag along the other
    // to the scroll view around it (a row of pages on a scrolling page).
    const auto [horizontal, vertical] = scrollableAxes();
    // With both axes scrollable no direction needs turning away. With neither, the pan may still
    // begin, but handlePan then leaves the offset where it is.
    if (vertical == horizontal) return true;
    const Point t = pan_->translation(nullptr);
    // A translation of (3, -10) counts as vertical; an exact diagonal counts as horizontal.
    const bool alongY = std::abs(t.y) > std::abs(t.x);
    return alongY ? vertical : horizontal;
}

void ScrollView::setContentSize(Size size) {
    if (size == contentSize_) return;
    contentSize_ = size;
    setNeedsLayout();
}

void ScrollView::setContentInset(EdgeInsets insets) {
    if (insets == contentInset_) return;
    contentInset_ = insets;
    setNeedsLayout();
}

// Only the gesture is switched off; setContentOffset does not consult this flag, so code can still
// scroll the view.
void ScrollView::setScrollEnabled(bool enabled) {
    scrollEnabled_ = enabled;
    pan_->setEnabled(enabled);
    invalidateIntrinsicContentSize();
}

EdgeInsets ScrollView::adjustedContentInset() const {
    if (contentInsetAdjustmentBehavior == ContentInsetAdjustmentBehavior::never) return contentInset_;
    const EdgeInsets safe = safeAreaInsets();
    return {contentInset_.top + safe.top, contentInset_.left + safe.left, contentInset_.bottom + safe.bottom,
            contentInset_.right + safe.right};
}

// Insets push the resting position below zero: a top inset of 20 gives a minimum y of -20.
Point ScrollView::minimumContentOffset() const {
    const EdgeInsets a = adjustedContentInset();
    return {-a.left, -a.top};
}

Point ScrollView::maximumContentOffset() const {
    const EdgeInsets a = adjustedContentInset();
    const Point min = minimumContentOffset();
    const Size b = bounds().size;
    // Content 1000 high with a bottom inset of 30 in a height of 600 can scroll to 430. For
    // content shorter than the view the minimum wins, which also keeps the low bound from
    // exceeding the high one, as std::clamp requires.
    return {std::max(min.x, contentSize_.width + a.right - b.width),
            std::max(min.y, contentSize_.height + a.bottom - b.height)};
}

Point ScrollView::clamp(Point p) const {
    const Point lo = minimumContentOffset(), hi = maximumContentOffset();
    return {std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y)};
}

void ScrollView::notifyDidScroll() {
    if (auto* d = scrollViewDelegate()) d->scrollViewDidScroll(*this);
    contentOffsetDidChange();
    // A navigation bar over this content looks again whether content runs
    // under it (a transparent bar takes its standard, opaque background).
    for (View* up = superview(); up; up = up->superview()) {
        for (const auto& sibling : up->subviews()) {
            if (dynamic_cast<NavigationBar*>(sibling.get())) sibling->setNeedsLayout();
        }
    }
}

// The offset is taken as given, without clamping, so callers that need limits apply them first. An
// unchanged offset returns early: no scroll notice, and no end-of-animation callback even when
// animated is true.
void ScrollView::setContentOffset(Point offset, bool animated) {
    detail::checkMainThread("ScrollView.setContentOffset");
    if (offset == contentOffset()) {
        return;
    }
    Rect b = bounds();
    b.origin = offset;
    setBounds(b);
    notifyDidScroll();
    if (animated) {
        // A newer animated scroll replaces the pending end callback, so two in quick succession
        // report one end.
        if (pendingScroll_) std::static_pointer_cast<detail::ScheduledCall>(pendingScroll_)->cancel();
        std::weak_ptr<Responder> weak = weak_from_this();
        pendingScroll_ = detail::scheduleUIActivity(kScrollDuration, [weak] {
            if (auto self = std::static_pointer_cast<ScrollView>(weak.lock())) {
                // Cleared before the delegate runs, so that an animated scroll started from the
                // callback keeps its own new handle.
                self->pendingScroll_.reset();
                if (auto* d = self->scrollViewDelegate()) d->scrollViewDidEndScrollingAnimation(*self);
            }
        });
    }
}

void ScrollView::handlePan(PanGestureRecognizer& pan) {
    // Keeps the view alive to the end of this method even if a delegate callback drops the last
    // other reference.
    auto keep = shared_from_this();
    const auto state = pan.state();
    if (state == GestureRecognizerState::began) {
        dragStart_ = contentOffset();
        dragging_ = true;
        decelerating_ = false;
        if (keyboardDismissMode == KeyboardDismissMode::onDrag) endEditing(true);
        if (auto* d = scrollViewDelegate()) d->scrollViewWillBeginDragging(*this);
    }
    if (state == GestureRecognizerState::began || state == GestureRecognizerState::changed) {
        const Point t = pan.translation(nullptr);
        const auto [horizontal, vertical] = scrollableAxes();
        // The offset is always worked out from the drag's start, not the previous step, and moves
        // against the finger: start y 100 with translation -30 gives 130. An axis that cannot
        // scroll keeps its current value.
        Point next{horizontal ? dragStart_.x - t.x : contentOffset().x, vertical ? dragStart_.y - t.y : contentOffset().y};
        // With bounces set, the drag may run past the limits; the clamp on release brings it back.
        if (!bounces) next = clamp(next);
        if (next != contentOffset()) {
            Rect r = bounds();
            r.origin = next;
            setBounds(r);
            notifyDidScroll();
        }
        return;
    }
    if (state != GestureRecognizerState::ended && state != GestureRecognizerState::cancelled) return;
    dragging_ = false;
    const Point v = pan.velocity(nullptr);
    const Point velocity{-v.x / 1000, -v.y / 1000};  // points per millisecond, as the platform reports
    Point target = clamp(contentOffset());
    if (isPagingEnabled) {
        const Size page = bounds().size;
        // Rounds to the nearest page: offset 500 with width 320 is 1.56 pages, so it lands on 640.
        // The size check avoids dividing by zero, and the clamp below is repeated because rounding
        // can pass the last valid offset.
        if (page.width > 0) target.x = std::round(target.x / page.width) * page.width;
        if (page.height > 0) target.y = std::round(target.y / page.height) * page.height;
        target = clamp(target);
    }
    if (auto* d = scrollViewDelegate()) d->scrollViewWillEndDragging(*this, velocity, target);
    // False when the content already rests on its target; settleTo is then skipped and no
    // deceleration callbacks are sent.
    const bool decelerate = target != contentOffset();
    if (auto* d = scrollViewDelegate()) d->scrollViewDidEndDragging(*this, decelerate);
    if (decelerate) settleTo(target);
}

void ScrollView::settleTo(Point target) {
    decelerating_ = true;
    if (auto* d = scrollViewDelegate()) d->scrollViewWillBeginDecelerating(*this);
    Rect r = bounds();
    r.origin = target;
    setBounds(r);
    notifyDidScroll();
    std::weak_ptr<Responder> weak = weak_from_this();
    // The handle of this call is not kept, so the destructor cannot cancel it; the weak pointer
    // makes it do nothing once the view is gone.
    detail::scheduleUIActivity(kScrollDuration, [weak] {
        if (auto self = std::static_pointer_cast<ScrollView>(weak.lock())) {
            self->decelerating_ = false;
            if (auto* d = self->scrollViewDelegate()) d->scrollViewDidEndDecelerating(*self);
        }
    });
}

// Moves as little as needed: with 0 to 600 visible, a rect from 580 to 700 gives offset 100. A
// rect that starts before the visible area is aligned by its leading edge, even if it also extends
// past the far one.
void ScrollView::scrollRectToVisible(Rect rect, bool animated) {
    const Rect visible = bounds();
    Point offset = visible.origin;
    if (rect.minY() < visible.minY()) offset.y = rect.minY();
    else if (rect.maxY() > visible.maxY()) offset.y = rect.maxY() - visible.height();
    if (rect.minX() < visible.minX()) offset.x = rect.minX();
    else if (rect.maxX() > visible.maxX()) offset.x = rect.maxX() - visible.width();
    setContentOffset(clamp(offset), animated);
}

void ScrollView::scrollToTop() {
    if (!scrollsToTop) return;
    // Without a delegate the scroll is allowed; only a delegate answering false stops it.
    if (auto* d = scrollViewDelegate(); d && !d->scrollViewShouldScrollToTop(*this)) return;
    setContentOffset({contentOffset().x, minimumContentOffset().y}, true);
    if (auto* d = scrollViewDelegate()) d->scrollViewDidScrollToTop(*this);
}

void ScrollView::layoutSubviews() {
    View::layoutSubviews();
    const double top = adjustedContentInset().top;
    // Content resting at the old top follows an inset change: if the inset goes from 0 to 44,
    // offset 0 becomes -44. During a drag nothing moves, and restingTop_ keeps its old value while
    // the content sits there, so a later layout can still catch up.
    if (top != restingTop_ && !dragging_ && contentOffset().y == -restingTop_) {
        Rect b = bounds();
        b.origin.y = -top;
        setBounds(b);
        // Stored before notifying, so code run by the notification already sees offset and resting
        // value in agreement.
        restingTop_ = top;
        notifyDidScroll();
    } else if (contentOffset().y != -restingTop_) {
        restingTop_ = top;  // scrolled away: follow the inset from now on
    }
}

void ScrollView::appendDumpDetails(std::string& out) const {
    const Point o = contentOffset();
    if (o != Point{}) out += " offset=(" + formatNumber(o.x) + "," + formatNumber(o.y) + ")";
}

}  // namespace platform::ui
