/*
 * Arranges a list of views in a row or column and works out the size that arrangement needs. The
 * arranged list is kept beside the ordinary subviews, and hidden views are left out of both
 * measuring and layout. Measuring and layout share the same helpers for a view's length along the
 * axis and across it. Layout first settles lengths and gaps by the distribution, then walks the
 * views once to place them by the alignment. Changes to the list or the spacing invalidate the
 * intrinsic size.
 */
#include "platform/uikit/StackView.hpp"

#include <algorithm>
#include <numeric>

#include "platform/uikit/LayoutConstraint.hpp"

namespace platform::ui {

StackView::StackView() = default;

StackView::StackView(std::vector<std::shared_ptr<View>> arranged) {
    for (auto& v : arranged) addArrangedSubview(std::move(v));
}

void StackView::setAxis(LayoutAxis axis) { axis_ = axis; invalidateIntrinsicContentSize(); }
void StackView::setDistribution(StackViewDistribution d) { distribution_ = d; setNeedsLayout(); }
void StackView::setAlignment(StackViewAlignment a) { alignment_ = a; setNeedsLayout(); }
void StackView::setSpacing(double spacing) { spacing_ = spacing; invalidateIntrinsicContentSize(); }

// Applies to the gap following that view and overrides the common spacing. It has no effect while
// the view is the last visible one.
void StackView::setCustomSpacing(double spacing, const View* after) {
    custom_[after] = spacing;
    invalidateIntrinsicContentSize();
}

double StackView::customSpacing(const View* after) const {
    auto it = custom_.find(after);
    return it == custom_.end() ? spacing_ : it->second;
}

void StackView::addArrangedSubview(std::shared_ptr<View> view) { insertArrangedSubview(std::move(view), arranged_.size()); }

// Adding a view that is already arranged moves it. The index applies to the list after the view is
// taken out: in a, b, c, adding a again asks for index 3, which is cut to 2 and gives b, c, a.
void StackView::insertArrangedSubview(std::shared_ptr<View> view, std::size_t index) {
    if (!view) return;
    auto it = std::find(arranged_.begin(), arranged_.end(), view);
    if (it != arranged_.end()) arranged_.erase(it);
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The size from before layout is kept for views with no intrinsic size. Layout overwrites
    // their frames, so measuring from the bounds later would feed its own result back in.
    arrangedSize_[view.get()] = view->bounds().size;
    arranged_.insert(arranged_.begin() + std::ptrdiff_t(std::min(index, arranged_.size())), view);
    if (view->superview() != this) addSubview(view);
    invalidateIntrinsicContentSize();
}

// Stops arranging the view but leaves it a subview. The map entries go too, because they are keyed
// by address and a later view could be allocated at the same one.
void StackView::removeArrangedSubview(const View* view) {
    arranged_.erase(std::remove_if(arranged_.begin(), arranged_.end(), [&](auto& v) { return v.get() == view; }),
                    arranged_.end());
    custom_.erase(view);
    arrangedSize_.erase(view);
    invalidateIntrinsicContentSize();
}

// A view leaving the subviews must leave the arranged list as well, or layout would go on placing
// it.
void StackView::willRemoveSubview(View* subview) { removeArrangedSubview(subview); }

bool StackView::arrangesSubview(const View* subview) const {
    return std::any_of(arranged_.begin(), arranged_.end(), [&](auto& v) { return v.get() == subview; });
}

void StackView::subviewIntrinsicSizeChanged(View* subview) {
    if (arrangesSubview(subview)) invalidateIntrinsicContentSize();
}

std::vector<View*> StackView::visibleArranged() const {
    std::vector<View*> out;
    for (auto& v : arranged_)
        if (!v->isHidden()) out.push_back(v.get());
    return out;
}

namespace {
// A fixed size the view's own constraints give (width == 44).
std::optional<double> ownConstant(const View& v, LayoutAttribute attribute) {
    for (const LayoutConstraint* c : v.referencingConstraints()) {
        // Only an active equality with no second item fixes a size by itself. A minimum width, or
        // a width tied to another view, is passed over.
        if (c->isActive() && c->firstItem() == &v && !c->secondItem() && c->firstAttribute() == attribute &&
            c->relation() == LayoutRelation::equal) {
            return c->constant();
        }
    }
    return std::nullopt;
}
}  // namespace

// Length along the axis, from the first source that has one: the view's own constant constraint,
// its intrinsic size, then the size recorded when it was arranged. In a column the height is asked
// for at the given width, since wrapped text grows taller as it gets narrower.
double StackView::mainSize(const View& v, double crossLength) const {
    const bool horizontal = axis_ == LayoutAxis::horizontal;
    if (auto c = ownConstant(v, horizontal ? LayoutAttribute::width : LayoutAttribute::height)) return *c;
    Size s = horizontal ? v.intrinsicContentSize() : v.intrinsicSizeForWidth(crossLength);
    const double m = horizontal ? s.width : s.height;
    if (m != noIntrinsicMetric) return m;
    auto it = arrangedSize_.find(&v);
    const Size own = it != arrangedSize_.end() ? it->second : v.bounds().size;
    return horizontal ? own.width : own.height;
}

double StackView::crossSize(const View& v) const {
    const bool horizontal = axis_ == LayoutAxis::horizontal;
    if (auto c = ownConstant(v, horizontal ? LayoutAttribute::height : LayoutAttribute::width)) return *c;
    const Size s = v.intrinsicContentSize();
    const double m = horizontal ? s.height : s.width;
    if (m != noIntrinsicMetric) return m;
    auto it = arrangedSize_.find(&v);
    const Size own = it != arrangedSize_.end() ? it->second : v.bounds().size;
    return horizontal ? own.height : own.width;
}

// Adds up lengths and gaps along the axis and takes the largest size across it. Views of 40, 60
// and 50 with spacing 10 need 170.
Size StackView::contentSize(double crossLength) const {
    const auto views = visibleArranged();
    double main = 0, cross = 0;
    for (std::size_t i = 0; i < views.size(); ++i) {
        main += mainSize(*views[i], crossLength);
        if (i + 1 < views.size()) main += customSpacing(views[i]);
        cross = std::max(cross, crossSize(*views[i]));
    }
    // Equal lengths must fit the largest view, so the same three views need 60 * 3 + 20 = 200. The
    // empty check matters because size() - 1 is unsigned and would wrap around.
    if (distribution_ == StackViewDistribution::fillEqually && !views.empty()) {
        double largest = 0;
        for (View* v : views) largest = std::max(largest, mainSize(*v, crossLength));
        main = largest * double(views.size()) + spacing_ * double(views.size() - 1);
    }
    if (isLayoutMarginsRelativeArrangement) {
        const EdgeInsets m = layoutMargins();
        if (axis_ == LayoutAxis::horizontal) { main += m.horizontal(); cross += m.vertical(); }
        else { main += m.vertical(); cross += m.horizontal(); }
    }
    return axis_ == LayoutAxis::horizontal ? Size{main, cross} : Size{cross, main};
}

Size StackView::intrinsicContentSize() const { return contentSize(bounds().width()); }

Size StackView::intrinsicSizeForWidth(double width) const { return contentSize(width); }

void StackView::layoutSubviews() {
    View::layoutSubviews();
    const auto views = visibleArranged();
    if (views.empty()) return;
    const bool horizontal = axis_ == LayoutAxis::horizontal;
    Rect area{{0, 0}, bounds().size};
    if (isLayoutMarginsRelativeArrangement) area = area.inset(layoutMargins());
    const double available = horizontal ? area.width() : area.height();
    const double crossAvailable = horizontal ? area.height() : area.width();

    std::vector<double> sizes;
    for (View* v : views) sizes.push_back(mainSize(*v, crossAvailable));
    double gaps = 0;
    for (std::size_t i = 0; i + 1 < views.size(); ++i) gaps += customSpacing(views[i]);
    const double total = std::accumulate(sizes.begin(), sizes.end(), 0.0);
    std::vector<double> spacingAfter(views.size(), 0);
    for (std::size_t i = 0; i + 1 < views.size(); ++i) spacingAfter[i] = customSpacing(views[i]);

    switch (distribution_) {
        case StackViewDistribution::fill: {
            // Room left over, or missing if negative. With 300 available, lengths of 100 and 80
            // and a gap of 10, the extra is 110 and one view takes all of it.
            const double extra = available - total - gaps;
            if (extra != 0) {
                // The view that gives way: lowest hugging (growing) or lowest
                // compression resistance (shrinking); the last one on ties.
                std::size_t pick = views.size() - 1;
                float best = 1e9F;
                const LayoutAxis a = axis_;
                for (std::size_t i = 0; i < views.size(); ++i) {
                    const float p = extra > 0 ? views[i]->contentHuggingPriority(a)
                                              : views[i]->contentCompressionResistancePriority(a);
                    // The <= lets a later view replace an earlier one of equal priority.
                    if (p <= best) { best = p; pick = i; }
                }
                // A view shrinks to zero at most; what is still missing is not taken from the
                // others.
                sizes[pick] = std::max(0.0, sizes[pick] + extra);
            }
            break;
        }
        case StackViewDistribution::fillEqually: {
            const double each = std::max(0.0, (available - gaps) / double(views.size()));
            std::fill(sizes.begin(), sizes.end(), each);
            break;
        }
        case StackViewDistribution::fillProportionally: {
            if (total > 0) {
                const double room = std::max(0.0, available - gaps);
                // Keeps the ratio between the lengths: 40 and 60 in a room of 200 become 80 and
                // 120. A total of zero has no ratio and would divide by zero, so it is skipped
                // above.
                for (double& s : sizes) s = s / total * room;
            }
            break;
        }
        case StackViewDistribution::equalSpacing:
        case StackViewDistribution::equalCentering: {
            if (views.size() > 1) {
                // Spreads the free room over the gaps: 300 available with four views totalling 180
                // gives gaps of 40. The set spacing remains the minimum, so a gap with a larger
                // one keeps it.
                const double gap = std::max(0.0, (available - total) / double(views.size() - 1));
                for (std::size_t i = 0; i + 1 < views.size(); ++i) spacingAfter[i] = std::max(gap, spacingAfter[i]);
            }
            break;
        }
    }

    double pos = horizontal ? area.minX() : area.minY();
    const bool rtl = horizontal && effectiveUserInterfaceLayoutDirection() == LayoutDirection::rightToLeft;
    for (std::size_t i = 0; i < views.size(); ++i) {
        View& v = *views[i];
        double cross = crossAvailable;
        double crossPos = horizontal ? area.minY() : area.minX();
        if (alignment_ != StackViewAlignment::fill) {
            // A view is never made larger than the room across the axis. Alignments without a case
            // below keep it at the starting edge.
            cross = std::min(crossSize(v), crossAvailable);
            switch (alignment_) {
                case StackViewAlignment::center: crossPos += (crossAvailable - cross) / 2; break;
                case StackViewAlignment::trailing:
                case StackViewAlignment::lastBaseline: crossPos += crossAvailable - cross; break;
                default: break;
            }
        }
        double mainPos = pos;
        // Mirrors the position within the area while pos itself still counts from the left. In an
        // area from 0 to 300, a first view 100 wide lands at x 200, and the next ones follow to
        // its left.
        if (rtl) mainPos = area.maxX() - (pos - area.minX()) - sizes[i];
        const Rect f = horizontal ? Rect{mainPos, crossPos, sizes[i], cross} : Rect{crossPos, pos, cross, sizes[i]};
        v.setFrame(f);
        pos += sizes[i] + spacingAfter[i];
    }
}

}  // namespace platform::ui
