/*
 * Implements the base view: geometry, the subview tree, traits, layout scheduling, gestures,
 * accessibility and a text dump. A view owns its subviews through shared pointers, while links
 * back to a superview or owner are raw and are cleared on removal or destruction. Geometry setters
 * return early on an equal value and otherwise note the change before writing it. setNeedsLayout
 * marks the ancestors, and layoutIfNeeded follows those marks down to the views that need work.
 * Coordinates, tint, window and traits are worked out on request by walking the superview chain.
 */
#include "platform/uikit/View.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "AnimationContext.hpp"
#include "ConstraintSolver.hpp"
#include "MainThread.hpp"
#include "platform/core/Fatal.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/ObjectDescription.hpp"
#include "platform/uikit/GestureRecognizer.hpp"
#include "platform/uikit/Screen.hpp"
#include "platform/uikit/TextField.hpp"
#include "platform/uikit/ViewController.hpp"
#include "platform/uikit/Window.hpp"

namespace platform::ui {

std::string formatNumber(double value) {
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    if (std::isnan(value)) return "nan";
    const double rounded = std::round(value * 100) / 100;
    // The 1e15 limit keeps the cast within the range of long long. A value such as -0.001 rounds
    // to negative zero, and the integer path prints it as "0" rather than "-0".
    if (rounded == std::floor(rounded) && std::abs(rounded) < 1e15) {
        const long long whole = static_cast<long long>(rounded);
        return fmt::format("{}", whole == 0 ? 0LL : whole);
    }
    // Two decimals are printed even for huge whole values, so the loop that strips zeros stops at
    // the point and can't eat zeros of the integer part.
    std::string s = fmt::format("{:.2f}", rounded);
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

std::string formatRect(const Rect& r) {
    return fmt::format("({},{},{},{})", formatNumber(r.origin.x), formatNumber(r.origin.y),
                       formatNumber(r.size.width), formatNumber(r.size.height));
}

View::View() : layer_(std::make_shared<Layer>()) {
    detail::checkMainThread("View.init");
    // The layer's link to its view is a raw pointer; the destructor resets it because the layer is
    // shared and may live longer.
    layer_->owner_ = this;
}

View::View(Rect frame) : View() { setFrame(frame); }

// A null backing layer is replaced by a fresh one, so layer_ is set whichever constructor runs.
View::View(Rect frame, std::shared_ptr<Layer> backingLayer)
    : layer_(backingLayer ? std::move(backingLayer) : std::make_shared<Layer>()) {
    detail::checkMainThread("View.init");
    layer_->owner_ = this;
    setFrame(frame);
}

namespace {
// Declared ahead of its definition because the destructor needs the map.
std::unordered_map<const View*, Size>& emptiedViews();
}  // namespace

View::~View() {
    // The map is keyed by address. An entry left behind could be picked up by a later view
    // allocated at the same place, which would then resize its subviews from a stranger's size.
    emptiedViews().erase(this);
    ConstraintSolver::takeNestedFrameRead(*this);
    endReferences();
    // Children outlive us only through other owners; they must not point back.
    for (auto& sub : subviews_) sub->superview_ = nullptr;
    for (auto& c : installed_) c->holder_ = nullptr;
    for (auto& r : recognizers_) r->view_ = nullptr;
    for (auto& g : guides_) g->owner_ = nullptr;
    for (auto* g : {safeAreaGuide_.get(), marginsGuide_.get(), readableGuide_.get()})
        if (g) g->owner_ = nullptr;
    layer_->owner_ = nullptr;
}

// --- Geometry -------------------------------------------------------------

Rect View::frame() const {
    // The frame is not stored; it follows from center, bounds size and transform. With center
    // (50,40) and size 20x10 the result is (40,35,20,10). The bounds origin plays no part.
    const Size s = bounds_.size;
    if (transform_.isIdentity()) {
        return {center_.x - s.width / 2, center_.y - s.height / 2, s.width, s.height};
    }
    // The corners are taken relative to the center, since the transform acts around it. The same
    // 20x10 view turned by 90 degrees has corners at x ±5 and y ±10, so its frame is
    // (45,30,10,20).
    const Point corners[4] = {{-s.width / 2, -s.height / 2}, {s.width / 2, -s.height / 2},
                              {-s.width / 2, s.height / 2}, {s.width / 2, s.height / 2}};
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (Point c : corners) {
        Point p = transform_.apply(c);
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    return {center_.x + x0, center_.y + y0, x1 - x0, y1 - y0};
}

// Turns a frame into the center and bounds size that are really stored. The rectangle is
// standardized first, so a negative width or height becomes an ordinary rectangle before the
// comparison with the current values.
void View::setFrame(Rect frame) {
    detail::checkMainThread("View.setFrame");
    frame = frame.standardized();
    const Size old = bounds_.size;
    Size size = frame.size;
    if (!transform_.isIdentity()) {
        // The lengths of the two transformed axes are the scale factors. With a scale of 2, a
        // frame 100 wide gives bounds 50 wide; a pure rotation has factors of 1 and leaves the
        // size as given. A zero factor is skipped to avoid dividing by it.
        const double sx = std::hypot(transform_.a, transform_.b);
        const double sy = std::hypot(transform_.c, transform_.d);
        if (sx > 0) size.width /= sx;
        if (sy > 0) size.height /= sy;
    }
    const Point newCenter{frame.midX(), frame.midY()};
    if (newCenter == center_ && size == old) return;
    // Noted while the view still holds its old values; the other animatable setters keep the same
    // order.
    detail::noteAnimatableChange(*this, "frame");
    center_ = newCenter;
    bounds_.size = size;
    // A pure move changes the center alone, so it neither resizes subviews nor asks for layout.
    if (size != old) sizeChanged(old);
}

void View::setBounds(Rect bounds) {
    detail::checkMainThread("View.setBounds");
    if (bounds == bounds_) return;
    detail::noteAnimatableChange(*this, "bounds");
    const Size old = bounds_.size;
    const bool originChanged = bounds.origin != bounds_.origin;
    bounds_ = bounds;
    // A size change already requests layout inside sizeChanged. A changed origin alone shifts
    // where subviews appear without touching their frames, so it needs only the layout request.
    if (bounds.size != old) sizeChanged(old);
    else if (originChanged) setNeedsLayout();
}

void View::setCenter(Point center) {
    detail::checkMainThread("View.setCenter");
    if (center == center_) return;
    detail::noteAnimatableChange(*this, "center");
    center_ = center;
}

void View::setTransform(AffineTransform transform) {
    detail::checkMainThread("View.setTransform");
    if (transform == transform_) return;
    detail::noteAnimatableChange(*this, "transform");
    transform_ = transform;
}

namespace {
// Views whose size went to nothing, with the size they had before: their
// subviews keep the frames they had for it, and take the change from that
// size once the view has a size again (content made for 375 points and put
// in a view that is still empty must not shrink by 375 points first).
std::unordered_map<const View*, Size>& emptiedViews() {
    static std::unordered_map<const View*, Size> emptied;
    return emptied;
}
}  // namespace

// Requests layout, then lets the masks act unless the view is or was empty. Going from 375 to 0
// wide stores 375; growing to 400 later resizes the subviews by 25 instead of first taking 375
// away and then adding 400.
void View::sizeChanged(Size oldSize) {
    setNeedsLayout();
    if (!autoresizesSubviews) return;
    auto& emptied = emptiedViews();
    const auto isEmpty = [](Size s) { return s.width <= 0 || s.height <= 0; };
    if (isEmpty(bounds_.size)) {
        // emplace leaves an existing entry alone, so the earliest stored size stays the base until
        // the view has a size again.
        if (!isEmpty(oldSize)) emptied.emplace(this, oldSize);
        return;
    }
    if (auto it = emptied.find(this); it != emptied.end()) {
        oldSize = it->second;
        emptied.erase(it);
    } else if (isEmpty(oldSize) && oldSize != Size{}) {
        // A size such as 320x0 with nothing stored is no usable base, so the subviews stay as they
        // are. Exactly 0x0 does not end up here: flexible subviews then receive the whole new size
        // as the difference.
        return;
    }
    applyAutoresizing(oldSize);
}

// Shares the change on each axis equally among the parts that the subview's mask marks as
// flexible. If the width grows from 100 to 130 and both left margin and width are flexible, each
// gets 15: x moves by 15 and the width grows by 15.
void View::applyAutoresizing(Size oldSize) {
    const double dw = bounds_.size.width - oldSize.width;
    const double dh = bounds_.size.height - oldSize.height;
    for (auto& sub : subviews_) {
        const unsigned m = sub->autoresizingMask;
        // A view that has given up its mask for constraints is left to the solver; resizing it
        // here too would compete with its constraints.
        if (m == AutoresizingMask::none || !sub->translatesMask_) continue;
        Rect f = sub->frame();
        auto distribute = [](double delta, bool flexLow, bool flexSize, bool flexHigh, double& origin,
                             double& size) {
            // The high margin counts as a part although nothing is added for it: its share is
            // simply the space left over on that side. With no flexible part the delta is ignored,
            // which also avoids dividing by zero.
            const int parts = int(flexLow) + int(flexSize) + int(flexHigh);
            if (parts == 0) return;
            const double share = delta / parts;
            if (flexLow) origin += share;
            if (flexSize) size += share;
        };
        distribute(dw, m & AutoresizingMask::flexibleLeftMargin, m & AutoresizingMask::flexibleWidth,
                   m & AutoresizingMask::flexibleRightMargin, f.origin.x, f.size.width);
        distribute(dh, m & AutoresizingMask::flexibleTopMargin, m & AutoresizingMask::flexibleHeight,
                   m & AutoresizingMask::flexibleBottomMargin, f.origin.y, f.size.height);
        // Going through setFrame carries the change further down, since a changed size makes the
        // subview resize its own subviews in turn.
        sub->setFrame(f);
    }
}

namespace {
// Converts a point from `v`'s bounds space into its superview's bounds space.
Point toSuper(const View& v, Point p) {
    // The transform works around the middle of the bounds, so the point is made relative to it
    // first. With bounds (0,100,200,200), center (100,100) and no transform, (50,150) becomes
    // (-50,-50) and then (50,50): the bounds origin acts as a scroll offset.
    const Rect b = v.bounds();
    Point local{p.x - b.origin.x - b.size.width / 2, p.y - b.origin.y - b.size.height / 2};
    Point t = v.transform().apply(local);
    return {v.center().x + t.x, v.center().y + t.y};
}
// Undoes toSuper step by step in reverse order, so (50,50) in that example leads back to (50,150).
Point fromSuper(const View& v, Point p) {
    const Rect b = v.bounds();
    Point local{p.x - v.center().x, p.y - v.center().y};
    Point t = v.transform().inverted().apply(local);
    return {t.x + b.origin.x + b.size.width / 2, t.y + b.origin.y + b.size.height / 2};
}
// Point in window (root) space.
Point toRoot(const View* v, Point p) {
    // The loop stops at the view without a superview, so the result is in that root's bounds space
    // and the root's own frame is not applied.
    for (; v && v->superview(); v = v->superview()) p = toSuper(*v, p);
    return p;
}
Point fromRoot(const View* v, Point p) {
    if (!v) return p;
    // The chain is gathered from the view upwards but applied from the root downwards, because
    // fromSuper expects a point in the space of the direct superview. A null view returns the
    // point unchanged.
    std::vector<const View*> chain;
    for (; v && v->superview(); v = v->superview()) chain.push_back(v);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) p = fromSuper(**it, p);
    return p;
}
const View* rootOf(const View* v) {
    while (v && v->superview()) v = v->superview();
    return v;
}
}  // namespace

Point View::convert(Point point, const View* to) const {
    Point root = toRoot(this, point);
    if (to == nullptr) return root;  // window coordinates
    if (rootOf(to) != rootOf(this)) {
        // Different trees: go through screen space (windows sit at their frames).
        root = root + rootOf(this)->frame().origin;
        // With this tree's root at (0,0) and the other at (100,50), root point (120,80) becomes
        // (20,30) before it descends to the target. The topmost view serves as the root even when
        // it is not a window.
        return fromRoot(to, root - rootOf(to)->frame().origin);
    }
    return fromRoot(to, root);
}

Point View::convertFrom(Point point, const View* from) const {
    // A null source means the point is in the coordinates of the root of this view's own tree.
    if (from == nullptr) return fromRoot(this, point);
    return from->convert(point, this);
}

// Converts all four corners and returns the box around them, since a rotation on the way moves the
// extremes to other corners. The result can therefore be larger than the rectangle passed in.
Rect View::convert(Rect rect, const View* to) const {
    const Point corners[4] = {rect.origin,
                              {rect.maxX(), rect.minY()},
                              {rect.minX(), rect.maxY()},
                              {rect.maxX(), rect.maxY()}};
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (Point c : corners) {
        Point p = convert(c, to);
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect View::convertFrom(Rect rect, const View* from) const {
    if (from == nullptr) {
        const Point a = fromRoot(this, rect.origin);
        const Point b = fromRoot(this, {rect.maxX(), rect.maxY()});
        return Rect{a, Size{b.x - a.x, b.y - a.y}}.standardized();
    }
    return from->convert(rect, this);
}

bool View::pointInside(Point point, const Event*) const {
    const Rect b = bounds_;
    // The low edges belong to the view and the high edges do not, so two views side by side never
    // both claim their shared edge: with x 0 and width 100, 0 is inside and 100 is outside.
    return point.x >= b.minX() && point.x < b.maxX() && point.y >= b.minY() && point.y < b.maxY();
}

View* View::hitTest(Point point, const Event* event) {
    // Each of these conditions rules out the whole subtree, so a visible child of a hidden or
    // non-interactive view can't be hit.
    if (hidden_ || alpha_ < 0.01 || !interaction_) return nullptr;
    // This also stops the search for subviews that reach beyond the bounds: the part that sticks
    // out gets no hits unless pointInside is overridden.
    if (!pointInside(point, event)) return nullptr;
    // The last subview is the frontmost, so the search runs backwards and the first hit wins. The
    // recursion returns the deepest view, and this view is the answer only when no subview takes
    // the point.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        View& sub = **it;
        if (View* hit = sub.hitTest(fromSuper(sub, point), event)) return hit;
    }
    return this;
}

// --- Look -----------------------------------------------------------------

void View::setAlpha(double alpha) {
    detail::checkMainThread("View.setAlpha");
    // Clamping before the comparison means that setting 1.5 on an opaque view counts as no change.
    alpha = std::clamp(alpha, 0.0, 1.0);
    if (alpha == alpha_) return;
    detail::noteAnimatableChange(*this, "alpha");
    alpha_ = alpha;
}

void View::setHidden(bool hidden) {
    detail::checkMainThread("View.setHidden");
    if (hidden == hidden_) return;
    hidden_ = hidden;
    // The superview is told because a hidden subview may take up different space. No layout is
    // requested directly here.
    if (superview_) superview_->subviewIntrinsicSizeChanged(this);
    didChangeHidden();
}

void View::setBackgroundColor(std::optional<Color> color) {
    detail::checkMainThread("View.setBackgroundColor");
    if (color == background_) return;
    detail::noteAnimatableChange(*this, "backgroundColor");
    background_ = color;
}

Color View::tintColor() const {
    for (const View* v = this; v; v = v->superview_)
        if (v->tint_) return *v->tint_;
    return Color::systemTint();
}

namespace {
// Reaches the whole subtree, including views with a tint of their own whose effective color has
// not changed.
void notifyTint(View& v) {
    v.tintColorDidChange();
    for (auto& s : v.subviews()) notifyTint(*s);
}
}  // namespace

void View::setTintColor(std::optional<Color> color) {
    detail::checkMainThread("View.setTintColor");
    if (color == tint_) return;
    tint_ = color;
    notifyTint(*this);
}

// Searches this view first and then depth first from back to front, so with duplicate tags the
// earliest one in that order is returned.
View* View::viewWithTag(long tag) {
    if (tag_ == tag) return this;
    for (auto& sub : subviews_)
        if (View* v = sub->viewWithTag(tag)) return v;
    return nullptr;
}

// --- Hierarchy ------------------------------------------------------------

std::shared_ptr<View> View::superviewShared() const {
    if (!superview_) return nullptr;
    // Requires the superview itself to be held by a shared_ptr; shared_from_this throws for a view
    // that is not.
    return std::static_pointer_cast<View>(superview_->shared_from_this());
}

Window* View::window() const {
    const View* v = this;
    while (v->superview_) v = v->superview_;
    return const_cast<View*>(v)->asWindow();
}

void View::addSubview(std::shared_ptr<View> view) {
    if (!view) return;
    attach(std::move(view), subviews_.size());
}

void View::insertSubview(std::shared_ptr<View> view, std::size_t index) {
    if (!view) return;
    attach(std::move(view), index);
}

void View::insertSubview(std::shared_ptr<View> view, const View* sibling, bool above) {
    if (!view) return;
    auto it = std::find_if(subviews_.begin(), subviews_.end(),
                           [&](auto& s) { return s.get() == sibling; });
    // In [A,B,C], inserting below B gives index 1 and above B gives 2. A sibling that is null or
    // not found puts the view at the end.
    std::size_t index = it == subviews_.end() ? subviews_.size()
                                              : std::size_t(it - subviews_.begin()) + (above ? 1 : 0);
    attach(std::move(view), index);
}

// All insertions pass through here. A view that already belongs to this one is only reordered;
// otherwise it leaves its old superview, is linked in, and the callbacks run with each "will"
// before the link changes and each "did" after it.
void View::attach(std::shared_ptr<View> view, std::size_t index) {
    detail::checkMainThread("View.addSubview");
    // Adding an ancestor would close a loop in the superview chain, and each walk up that chain
    // would then run forever.
    if (view.get() == this || isDescendant(view.get())) {
        fatalError("Can't add self as subview");
    }
    View* raw = view.get();
    if (raw->superview_ == this) {
        // Reorder only.
        auto it = std::find(subviews_.begin(), subviews_.end(), view);
        const std::size_t from = std::size_t(it - subviews_.begin());
        subviews_.erase(it);
        // Removing the view shifts later entries down by one. Moving A to index 2 in [A,B,C]
        // leaves [B,C] and index 1, giving [B,A,C], so A lands just before the view that stood at
        // 2.
        if (index > from) --index;
        subviews_.insert(subviews_.begin() + std::ptrdiff_t(std::min(index, subviews_.size())), view);
        return;
    }
    // Both windows are read before any link changes, since window() walks the superview chain and
    // the old one would be lost after the detach.
    Window* oldWindow = raw->window();
    Window* newWindow = window();
    // Passing false suppresses the view's own move callbacks, so a change of parent is reported as
    // one move and not as a removal followed by an addition. The old parent is still told, and
    // crossing constraints are still dropped.
    if (raw->superview_) raw->detachFromSuperview(false);
    raw->willMoveToSuperview(this);
    if (oldWindow != newWindow) raw->willMoveToWindow(newWindow);
    subviews_.insert(subviews_.begin() + std::ptrdiff_t(std::min(index, subviews_.size())), view);
    raw->superview_ = this;
    // Runs after superview_ is set, so that window() called from these callbacks already finds the
    // new window.
    if (oldWindow != newWindow) raw->propagateWindowChange(oldWindow, newWindow);
    raw->didMoveToSuperview();
    didAddSubview(raw);
    setNeedsLayout();
    // A view that was already dirty while detached would return early from setNeedsLayout, and its
    // new ancestors would never be marked. Marking them directly makes sure the pass can find it.
    if (raw->needsLayout_ || raw->descendantNeedsLayout_) raw->markAncestorsForLayout();
    else raw->setNeedsLayout();
    if (newWindow) {
        // Trait changes reach views that join a window of another appearance.
        raw->propagateTraitChange(raw->traitCollection());
    }
}

void View::removeFromSuperview() {
    detail::checkMainThread("View.removeFromSuperview");
    if (!superview_) return;
    // The superview may hold the last reference. This one keeps the view alive through the
    // callbacks; when the function returns, the view may be destroyed.
    auto keep = std::static_pointer_cast<View>(shared_from_this());
    detachFromSuperview(true);
}

// Expects a non-null superview_, which both callers check. The window is read before the link is
// cut, for the same reason as in attach.
void View::detachFromSuperview(bool notify) {
    View* parent = superview_;
    Window* oldWindow = window();
    parent->willRemoveSubview(this);
    if (notify) {
        willMoveToSuperview(nullptr);
        if (oldWindow) willMoveToWindow(nullptr);
    }
    dropConstraintsCrossing(this);
    // A first responder within the leaving subtree, the view itself included, is asked to resign
    // while the subtree is still linked to its window.
    if (isFirstResponder() || (Responder::currentFirstResponder() &&
                               dynamic_cast<View*>(Responder::currentFirstResponder()) &&
                               static_cast<View*>(Responder::currentFirstResponder())->isDescendant(this))) {
        if (auto* r = Responder::currentFirstResponder()) r->resignFirstResponder();
    }
    auto it = std::find_if(parent->subviews_.begin(), parent->subviews_.end(),
                           [&](auto& s) { return s.get() == this; });
    auto self = *it;  // keep alive until done
    parent->subviews_.erase(it);
    superview_ = nullptr;
    parent->setNeedsLayout();
    if (notify) {
        if (oldWindow) propagateWindowChange(oldWindow, nullptr);
        didMoveToSuperview();
    }
}

// Tells a view before its subviews. The top view gets no willMoveToWindow here because attach and
// detachFromSuperview have already sent it before relinking.
void View::propagateWindowChange(Window* oldWindow, Window* newWindow) {
    didMoveToWindow();
    if (controller_) controller_->viewMovedToWindow(newWindow);
    // Iterates over a copy, as the callbacks may add or remove subviews; the copied shared
    // pointers also keep removed ones alive until the loop ends.
    for (auto& sub : std::vector<std::shared_ptr<View>>(subviews_)) {
        sub->willMoveToWindow(newWindow);
        sub->propagateWindowChange(oldWindow, newWindow);
    }
}

// Changes only the drawing and hit-test order: no callbacks run and no layout is requested. A view
// that is not a direct subview is ignored.
void View::bringSubviewToFront(const View* view) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& s) { return s.get() == view; });
    if (it == subviews_.end()) return;
    auto v = *it;
    subviews_.erase(it);
    subviews_.push_back(v);
}

void View::sendSubviewToBack(const View* view) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& s) { return s.get() == view; });
    if (it == subviews_.end()) return;
    auto v = *it;
    subviews_.erase(it);
    subviews_.insert(subviews_.begin(), v);
}

void View::exchangeSubviews(std::size_t a, std::size_t b) {
    // An index out of range makes the call do nothing.
    if (a < subviews_.size() && b < subviews_.size()) std::swap(subviews_[a], subviews_[b]);
}

// A view counts as its own descendant. endEditing depends on this when it is called on the very
// view that has focus.
bool View::isDescendant(const View* of) const {
    for (const View* v = this; v; v = v->superview_)
        if (v == of) return true;
    return false;
}

bool View::endEditing(bool force) {
    Responder* current = Responder::currentFirstResponder();
    auto* view = dynamic_cast<View*>(current);
    // Nothing in this subtree is being edited, so there is nothing to end and the call reports
    // success. That includes a first responder that is not a view.
    if (!view || !view->isDescendant(this)) return true;
    if (force) {
        if (auto* field = dynamic_cast<TextField*>(view)) return field->forceEndEditing();
    }
    return view->resignFirstResponder();
}

Responder* View::nextResponder() const {
    // A view's controller comes between the view and its superview in the responder chain.
    if (controller_) return controller_;
    return superview_;
}

// --- Traits -----------------------------------------------------------------

LayoutDirection View::userInterfaceLayoutDirection(SemanticContentAttribute attribute) {
    // Playback and spatial content stays left to right even when the screen runs right to left;
    // only an unspecified attribute follows the screen.
    switch (attribute) {
        case SemanticContentAttribute::forceLeftToRight:
        case SemanticContentAttribute::playback:
        case SemanticContentAttribute::spatial: return LayoutDirection::leftToRight;
        case SemanticContentAttribute::forceRightToLeft: return LayoutDirection::rightToLeft;
        case SemanticContentAttribute::unspecified: break;
    }
    return Screen::layoutDirection();
}

LayoutDirection View::effectiveUserInterfaceLayoutDirection() const {
    // The nearest view on the way up with a specified attribute decides, so a playback container
    // also sets the direction of its unspecified contents.
    for (const View* v = this; v; v = v->superview_) {
        if (v->semanticContentAttribute != SemanticContentAttribute::unspecified)
            return userInterfaceLayoutDirection(v->semanticContentAttribute);
    }
    return Screen::layoutDirection();
}

void View::setOverrideUserInterfaceStyle(UserInterfaceStyle style) {
    if (style == overrideStyle_) return;
    // Taken before the write, because propagateTraitChange compares the old traits with the ones
    // in force afterwards.
    const TraitCollection previous = traitCollection();
    overrideStyle_ = style;
    propagateTraitChange(previous);
}

namespace {
// The style the app's information dictionary fixes for all its windows
// ("UIUserInterfaceStyle": "Light" or "Dark"); nothing to follow the device.
std::optional<UserInterfaceStyle> appInterfaceStyle() {
    const auto* value = Bundle::main()->object("UIUserInterfaceStyle");
    const auto* text = value ? value->stringValue() : nullptr;
    if (!text) return std::nullopt;
    if (*text == "Dark") return UserInterfaceStyle::dark;
    if (*text == "Light") return UserInterfaceStyle::light;
    return std::nullopt;
}
}  // namespace

TraitCollection View::traitCollection() const {
    // Later steps overrule earlier ones: the screen's style, then the one fixed by the information
    // dictionary, then the nearest override on the way up. On the same view, its own override
    // comes before that of its controller.
    TraitCollection t = Screen::traitCollection();
    if (auto fixed = appInterfaceStyle()) t.userInterfaceStyle = *fixed;
    for (const View* v = this; v; v = v->superview_) {
        if (v->overrideStyle_ != UserInterfaceStyle::unspecified) {
            t.userInterfaceStyle = v->overrideStyle_;
            break;
        }
        if (v->controller_ && v->controller_->overrideUserInterfaceStyle != UserInterfaceStyle::unspecified) {
            t.userInterfaceStyle = v->controller_->overrideUserInterfaceStyle;
            break;
        }
    }
    t.layoutDirection = effectiveUserInterfaceLayoutDirection();
    return t;
}

void View::propagateTraitChange(const TraitCollection& previous) {
    const TraitCollection now = traitCollection();
    if (now != previous) {
        traitCollectionDidChange(previous);
        if (controller_) controller_->traitCollectionDidChange(previous);
    }
    for (auto& sub : std::vector<std::shared_ptr<View>>(subviews_)) {
        TraitCollection subPrevious = previous;
        if (sub->overrideStyle_ != UserInterfaceStyle::unspecified) continue;  // unchanged below
        // The subview may have a direction of its own. If a left-to-right player sits in a
        // right-to-left view, passing on the parent's direction would look like a change and
        // notify it for nothing.
        subPrevious.layoutDirection = sub->effectiveUserInterfaceLayoutDirection();
        sub->propagateTraitChange(subPrevious);
    }
}

// --- Layout -----------------------------------------------------------------

void View::setNeedsLayout() {
    // A marked view is expected to have its ancestors marked already, so there is nothing more to
    // do; attach restores this rule when a dirty view gets a new parent.
    if (needsLayout_) return;
    needsLayout_ = true;
    markAncestorsForLayout();
}

void View::markAncestorsForLayout() {
    View* top = this;
    for (View* v = superview_; v; v = v->superview_) {
        // From an ancestor already marked upwards, the path to the root has been marked before.
        // Clearing top also keeps this request from scheduling another pass.
        if (v->descendantNeedsLayout_) { top = nullptr; break; }
        v->descendantNeedsLayout_ = true;
        top = v;
    }
    // Only a walk that ends at a window schedules a pass. A detached tree merely keeps its marks
    // until it is attached or laid out by hand.
    if (top && top->asWindow()) detail::scheduleDisplayPass();
}

void View::layoutIfNeeded() {
    detail::checkMainThread("View.layoutIfNeeded");
    // layoutSubviews may itself call layoutIfNeeded; without this guard that would recurse.
    if (inLayout_) return;
    auto layoutPendingSubviews = [this] {
        if (!descendantNeedsLayout_) return;
        // Cleared before the loop, so that a mark set by a subview while it is laid out is not
        // wiped out afterwards.
        descendantNeedsLayout_ = false;
        // Copy: a pass may add or remove subviews (cells).
        auto subs = subviews_;
        for (auto& sub : subs) {
            if (sub->needsLayout_ || sub->descendantNeedsLayout_) sub->layoutIfNeeded();
        }
    };
    bool readNestedFrame = false;
    // A view with only dirty descendants skips its own layoutSubviews and goes straight to them.
    // Otherwise it is laid out before its subviews, which then work with the sizes it gave them.
    if (needsLayout_) {
        inLayout_ = true;
        // Cleared before the callbacks for the same reason: a setNeedsLayout made during layout
        // survives as a request for a later pass.
        needsLayout_ = false;
        if (controller_) controller_->viewWillLayoutSubviews();
        layoutSubviews();
        if (controller_) controller_->viewDidLayoutSubviews();
        inLayout_ = false;
        readNestedFrame = ConstraintSolver::takeNestedFrameRead(*this);
    }
    layoutPendingSubviews();
    // A constraint to a view that one of the subviews places (an arranged
    // view of a stack) read that view where it stood before; now that the
    // subviews are laid out, the constraints are resolved once more.
    if (readNestedFrame) {
        inLayout_ = true;
        layoutSubviews();
        inLayout_ = false;
        // Discards a flag raised by this repeat, so one call does no more than one extra round for
        // this view. The controller callbacks are not repeated.
        ConstraintSolver::takeNestedFrameRead(*this);
        layoutPendingSubviews();
    }
}

// May run twice within one layoutIfNeeded, so an override has to tolerate being repeated.
void View::layoutSubviews() { resolveConstraints(); }

void View::resolveConstraints() { ConstraintSolver(*this).layout(); }

Size View::sizeThatFits(Size) const {
    // The proposed size is ignored, and each axis falls back on its own: bounds of 200x50 with an
    // intrinsic height of 20 and no intrinsic width give 200x20.
    const Size intrinsic = intrinsicContentSize();
    return {intrinsic.width == noIntrinsicMetric ? bounds_.size.width : intrinsic.width,
            intrinsic.height == noIntrinsicMetric ? bounds_.size.height : intrinsic.height};
}

// Keeps the frame's origin, so the center moves. Without a transform, a view at (10,10) that
// shrinks from 100x40 to 60x20 has its center go from (60,30) to (40,20).
void View::sizeToFit() {
    const Size s = sizeThatFits(bounds_.size);
    const Rect f = frame();
    setFrame({f.origin, s});
}

void View::invalidateIntrinsicContentSize() {
    setNeedsLayout();
    if (superview_) {
        // The superview is marked as well because its layout may depend on the size this view asks
        // for.
        superview_->setNeedsLayout();
        superview_->subviewIntrinsicSizeChanged(this);
    }
}

Size View::systemLayoutSizeFitting(Size target) const {
    return ConstraintSolver(const_cast<View&>(*this)).fittingSize(target);
}

void View::setTranslatesAutoresizingMaskIntoConstraints(bool translates) {
    if (translates == translatesMask_) return;
    translatesMask_ = translates;
    // The superview places this view, so it is the one that has to lay out again.
    // applyAutoresizing reads the same flag.
    if (superview_) superview_->setNeedsLayout();
}

void View::addConstraint(std::shared_ptr<LayoutConstraint> constraint) {
    if (!constraint) return;
    // A constraint that is already installed, here or elsewhere, is deactivated before it gets its
    // new holder.
    if (constraint->holder_) constraint->setActive(false);
    constraint->holder_ = this;
    installed_.push_back(std::move(constraint));
    // The parameter has been moved from by now, so the constraint is reached through the list.
    installed_.back()->markLayout();
}

void View::addConstraints(const Constraints& constraints) {
    for (auto& c : constraints) addConstraint(c);
}

void View::removeConstraint(const std::shared_ptr<LayoutConstraint>& constraint) {
    // Constraints held by another view are ignored, even when they name this one.
    if (constraint && constraint->holder_ == this) constraint->setActive(false);
}

void View::removeConstraints(const Constraints& constraints) {
    for (auto& c : constraints) removeConstraint(c);
}

void View::dropConstraintsCrossing(View* subtreeRoot) {
    // Constraints installed outside the subtree that name a view inside it
    // end when the subtree leaves, as on the platform.
    std::vector<std::shared_ptr<LayoutConstraint>> drop;
    std::vector<View*> stack{subtreeRoot};
    while (!stack.empty()) {
        View* v = stack.back();
        stack.pop_back();
        for (LayoutConstraint* c : v->referencingConstraints()) {
            // Constraints held inside the subtree travel with it and stay active. The shared
            // pointers keep the collected ones alive until they are deactivated.
            if (c->holder_ && !c->holder_->isDescendant(subtreeRoot)) drop.push_back(c->shared_from_this());
        }
        for (auto& s : v->subviews_) stack.push_back(s.get());
    }
    // Deactivation waits until the walk is over, because it can alter the reference lists that the
    // loop above reads.
    for (auto& c : drop) c->setActive(false);
}

namespace {
std::shared_ptr<LayoutGuide> makeGuide(LayoutGuide::Kind kind, View* owner, const char* id) {
    auto g = std::make_shared<LayoutGuide>(kind);
    g->identifier = id;
    return g;
}
}  // namespace

LayoutGuide& View::safeAreaLayoutGuide() {
    // Built on first use and kept, so repeated calls return the same guide and constraints to it
    // share one object. The other two built-in guides work the same way.
    if (!safeAreaGuide_) {
        safeAreaGuide_ = makeGuide(LayoutGuide::Kind::safeArea, this, "SafeAreaLayoutGuide");
        safeAreaGuide_->owner_ = this;
    }
    return *safeAreaGuide_;
}

LayoutGuide& View::layoutMarginsGuide() {
    if (!marginsGuide_) {
        marginsGuide_ = makeGuide(LayoutGuide::Kind::layoutMargins, this, "LayoutMarginsGuide");
        marginsGuide_->owner_ = this;
    }
    return *marginsGuide_;
}

LayoutGuide& View::readableContentGuide() {
    if (!readableGuide_) {
        readableGuide_ = makeGuide(LayoutGuide::Kind::readableContent, this, "ReadableContentGuide");
        readableGuide_->owner_ = this;
    }
    return *readableGuide_;
}

void View::addLayoutGuide(std::shared_ptr<LayoutGuide> guide) {
    if (!guide) return;
    guide->owner_ = this;
    guides_.push_back(std::move(guide));
}

void View::removeLayoutGuide(const LayoutGuide* guide) {
    auto it = std::find_if(guides_.begin(), guides_.end(), [&](auto& g) { return g.get() == guide; });
    if (it == guides_.end()) return;
    // Loops over a copy, since deactivating a constraint can change the guide's own list.
    for (LayoutConstraint* c : std::vector<LayoutConstraint*>((*it)->referencingConstraints()))
        c->setActive(false);
    (*it)->owner_ = nullptr;
    guides_.erase(it);
}

EdgeInsets View::safeAreaInsets() const {
    EdgeInsets insets;
    if (const Window* w = asWindow()) {
        (void)w;
        insets = Screen::safeAreaInsets();
    } else if (superview_) {
        // Insets are passed down the tree by recursion and cut to what overlaps each view. With a
        // top inset of 50, a view at y 20 gets 30 and a view at y 60 gets 0. A root that is not a
        // window starts from zero.
        const EdgeInsets outer = superview_->safeAreaInsets();
        const Rect f = frame();
        const Rect sb = superview_->bounds_;
        // The part of the superview's insets that overlaps this view.
        insets.top = std::max(0.0, (sb.minY() + outer.top) - f.minY());
        insets.left = std::max(0.0, (sb.minX() + outer.left) - f.minX());
        insets.bottom = std::max(0.0, f.maxY() - (sb.maxY() - outer.bottom));
        insets.right = std::max(0.0, f.maxX() - (sb.maxX() - outer.right));
        // An inset can't exceed the view's own extent: a view 10 high lying fully under a 50-point
        // inset gets 10.
        insets.top = std::min(insets.top, f.height());
        insets.bottom = std::min(insets.bottom, f.height());
        insets.left = std::min(insets.left, f.width());
        insets.right = std::min(insets.right, f.width());
    }
    // The view's own insets act as a minimum and are not added on top: an overlap of 30 with an
    // own value of 44 gives 44.
    insets.top = std::max(insets.top, additionalSafeArea_.top) ;
    insets.left = std::max(insets.left, additionalSafeArea_.left);
    insets.bottom = std::max(insets.bottom, additionalSafeArea_.bottom);
    insets.right = std::max(insets.right, additionalSafeArea_.right);
    return insets;
}

void View::setAdditionalSafeAreaInsets(EdgeInsets insets) {
    if (insets == additionalSafeArea_) return;
    additionalSafeArea_ = insets;
    setNeedsLayout();
}

void View::setLayoutMargins(EdgeInsets margins) {
    if (margins == layoutMargins_) return;
    layoutMargins_ = margins;
    setNeedsLayout();
}

bool View::placedByConstraints() const {
    // A superview that arranges its subviews itself takes precedence, even over a view that has
    // its mask turned off.
    return !translatesMask_ && superview_ && !superview_->arrangesSubview(this);
}

std::string View::layoutItemDescription() const {
    std::string s = dumpClassName();
    if (!accessibilityIdentifier_.empty()) s += "#" + accessibilityIdentifier_;
    return s;
}

void View::setNeedsDisplay() {
    ++displayRequests_;
    layer_->setNeedsDisplay();
}

// --- Gestures ---------------------------------------------------------------

void View::addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer) {
    if (!recognizer) return;
    // The parameter holds a reference of its own, so the recognizer survives removal from the
    // other view, which also clears view_.
    if (recognizer->view_ && recognizer->view_ != this) recognizer->view_->removeGestureRecognizer(recognizer.get());
    // Adding a recognizer to the same view twice leaves a single entry.
    if (recognizer->view_ == this) return;
    recognizer->view_ = this;
    recognizers_.push_back(std::move(recognizer));
}

void View::removeGestureRecognizer(const GestureRecognizer* recognizer) {
    auto it = std::find_if(recognizers_.begin(), recognizers_.end(),
                           [&](auto& r) { return r.get() == recognizer; });
    if (it == recognizers_.end()) return;
    (*it)->view_ = nullptr;
    recognizers_.erase(it);
}

// --- Accessibility ----------------------------------------------------------

bool View::isAccessibilityElement() const {
    // An explicit value wins over the default, though the default is computed in either case
    // because it is an argument.
    return accessibilityElement_.value_or(defaultIsAccessibilityElement());
}

std::string View::accessibilityLabel() const {
    // An explicitly set empty label also counts as set and hides the default.
    if (accessibilityLabel_) return *accessibilityLabel_;
    return defaultAccessibilityLabel();
}

std::string View::accessibilityValue() const {
    if (accessibilityValue_) return *accessibilityValue_;
    return defaultAccessibilityValue();
}

AccessibilityTraits View::accessibilityTraits() const {
    return accessibilityTraits_.value_or(defaultAccessibilityTraits());
}

// The box around the bounds in root coordinates; the position of the root's own frame is not
// added.
Rect View::accessibilityFrame() const { return convert(bounds_, nullptr); }

// --- Dump -------------------------------------------------------------------

namespace {
std::string quote(const std::string& text) { return platform::description::debugQuoted(text); }
}  // namespace

void View::appendDumpDetails(std::string&) const {}

// The raw pointers are valid only as long as the subviews stay in place; dumpInto takes its
// children from here.
std::vector<View*> View::dumpChildren() const {
    std::vector<View*> out;
    out.reserve(subviews_.size());
    for (auto& s : subviews_) out.push_back(s.get());
    return out;
}

// Leaves out what is at its default, so a line shows only what differs. A class Box with
// identifier ok, no text and half opacity gives: Box #ok alpha=0.5 frame=(0,0,10,20), with any
// extra details placed before the frame.
std::string View::dumpLine() const {
    std::string line = dumpClassName();
    if (!accessibilityIdentifier_.empty()) line += " #" + accessibilityIdentifier_;
    const std::string text = displayText();
    if (!text.empty()) line += " " + quote(text);
    if (hidden_) line += " hidden";
    if (alpha_ != 1) line += " alpha=" + formatNumber(alpha_);
    appendDumpDetails(line);
    line += " frame=" + formatRect(frame());
    return line;
}

void View::dumpInto(std::string& out, int depth, const DumpOptions& options) const {
    out.append(std::size_t(depth) * 2, ' ');
    out += dumpLine();
    out += '\n';
    // A hidden view still gets its own line; only its children are left out.
    if (hidden_ && !options.includeHidden) return;
    // A negative limit means no limit. Zero prints the starting view alone, and 1 adds its direct
    // children.
    if (options.maxDepth >= 0 && depth >= options.maxDepth) return;
    for (View* child : dumpChildren()) child->dumpInto(out, depth + 1, options);
}

std::string View::dump(DumpOptions options) const {
    std::string out;
    dumpInto(out, 0, options);
    return out;
}

}  // namespace platform::ui
