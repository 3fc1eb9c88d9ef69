/*
 * Measures and places views in two passes: sizeThatFits answers how much room a view needs for an
 * offered width, and layoutSubviews sets frames once the bounds are known. Children are measured
 * through fitting(), which replaces unusable answers and limits the width. Box covers stacks,
 * overlays, padded frames and full-size fills, and the rows, lists and pages build on the same
 * helpers. setChildren() is how a render changes the tree while leaving views that stay in place
 * untouched.
 */
#include "Layout.hpp"

#include <algorithm>
#include <cmath>

namespace platform::swiftui::detail {

using ui::Rect;
using ui::Size;

// The width is an upper bound and the height is left open by 1e9. A view answering 500 for an
// offer of 320 gets 320; its height is not capped.
Size fitting(const ui::View& view, double width) {
    if (dynamic_cast<const SpacerView*>(&view)) return {0, 0};
    Size size = view.sizeThatFits({width, 1e9});
    // Falls back to the intrinsic size when neither side is positive; the negated tests also catch
    // NaN.
    if (!(size.width > 0) && !(size.height > 0)) {
        Size intrinsic = view.intrinsicContentSize();
        size = {std::max(0.0, intrinsic.width), std::max(0.0, intrinsic.height)};
    }
    if (!std::isfinite(size.width)) size.width = width;
    return {std::min(std::max(0.0, size.width), width), std::max(0.0, size.height)};
}

void setChildren(ui::View& parent, const std::vector<std::shared_ptr<ui::View>>& children) {
    std::vector<std::shared_ptr<ui::View>> wanted;
    for (const auto& child : children)
        if (child) wanted.push_back(child);
    if (wanted == parent.subviews()) return;
    // A copy, since removing a view changes the parent's own list.
    auto current = parent.subviews();
    for (const auto& view : current)
        if (std::find(wanted.begin(), wanted.end(), view) == wanted.end()) view->removeFromSuperview();
    // Stale views are gone by now, so only order and new views remain. From A, B, C to C, A: B was
    // removed, C is inserted at 0, and A then already stands at 1. The list is read again in each
    // pass because an insertion shifts it.
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        const auto& subviews = parent.subviews();
        if (i < subviews.size() && subviews[i] == wanted[i]) continue;
        parent.insertSubview(wanted[i], i);
    }
    parent.setNeedsLayout();
}

namespace {
// Views that are given the whole width by a vertical stack or a row, whatever width they measure.
bool fills(const ui::View& view) {
    return dynamic_cast<const Box*>(&view) || dynamic_cast<const RowControl*>(&view) ||
           dynamic_cast<const ui::ScrollView*>(&view);
}
}  // namespace

Size Box::sizeThatFits(Size size) const {
    const auto& children = subviews();
    switch (kind) {
        case Kind::vertical: {
            double height = 0;
            double width = 0;
            for (std::size_t i = 0; i < children.size(); ++i) {
                Size s = fitting(*children[i], size.width);
                // Spacing goes between children only: heights 20 and 30 with spacing 8 and no
                // minimum give 58.
                height += std::max(s.height, minChildHeight) + (i ? spacing : 0);
                width = std::max(width, fills(*children[i]) ? size.width : s.width);
            }
            return {width, height};
        }
        case Kind::horizontal: {
            double width = 0;
            double height = 0;
            bool flexible = false;
            for (std::size_t i = 0; i < children.size(); ++i) {
                flexible = flexible || dynamic_cast<const SpacerView*>(children[i].get());
                Size s = fitting(*children[i], size.width);
                width += s.width + (i ? spacing : 0);
                height = std::max(height, s.height);
            }
            // A spacer measures 0 wide, so its stretch shows only here, where the stack claims the
            // full width.
            return {flexible ? size.width : std::min(width, size.width), height};
        }
        case Kind::overlay:
            // Sized by the content, which comes after the views behind it.
            if (children.empty()) return {0, 0};
            // behind is used as the content's index: 0, or 1 when a view lies behind it. The clamp
            // keeps the index valid if there is only one child.
            return fitting(*children[std::min(behind, children.size() - 1)], size.width);
        case Kind::fill:
            if (children.empty()) return {0, 0};
            return fitting(*children.front(), size.width);
        case Kind::frame: {
            // A list cell with 16 at the sides and 11 above and below, offered 320, measures its
            // content at 288; a 20-high label makes it 42 high. A fixed height or width replaces
            // the computed one.
            Size inner = children.empty() ? Size{0, 0} : fitting(*children.front(), size.width - left - right);
            return {width.value_or(size.width), height.value_or(inner.height + top + bottom)};
        }
    }
    return {0, 0};
}

void Box::layoutSubviews() {
    const auto& children = subviews();
    const Rect b = bounds();
    switch (kind) {
        case Kind::vertical: {
            // Lists are flexible, as in the declarative layer they stand for:
            // they share the height the other children leave, growing into
            // what is free and, when their rows do not fit, shrinking to what
            // is left so that they scroll.
            std::vector<Size> sizes;
            double used = 0, listed = 0;
            std::size_t lists = 0;
            for (const auto& child : children) {
                sizes.push_back(fitting(*child, b.size.width));
                sizes.back().height = std::max(sizes.back().height, minChildHeight);
                used += sizes.back().height;
                if (dynamic_cast<const ListView*>(child.get())) {
                    ++lists;
                    listed += sizes.back().height;
                }
            }
            used += children.empty() ? 0 : spacing * double(children.size() - 1);
            const bool overflows = used > b.size.height;
            // What the lists may share once the other children and the spacing are paid for. In
            // 600 points, a 40-high title, spacing 8 and a 1000-high list give used = 1048 and
            // left = 600 - 48 = 552.
            const double left = std::max(0.0, b.size.height - (used - listed));
            double y = 0;
            for (std::size_t i = 0; i < children.size(); ++i) {
                const auto& child = children[i];
                Size s = sizes[i];
                // When everything fits, each list keeps its height and gains an equal part of the
                // free space; otherwise the lists share left equally, whatever their rows need.
                // lists is at least 1 here, so neither division is by zero.
                if (dynamic_cast<const ListView*>(child.get()))
                    s.height = overflows ? left / double(lists) : s.height + (b.size.height - used) / double(lists);
                double w = fills(*child) ? b.size.width : s.width;
                double x = leading || fills(*child) ? 0 : (b.size.width - w) / 2;
                child->setFrame({{x, y}, {w, s.height}});
                y += s.height + spacing;
            }
            break;
        }
        case Kind::horizontal: {
            std::vector<Size> sizes;
            double used = 0;
            std::size_t spacers = 0;
            for (std::size_t i = 0; i < children.size(); ++i) {
                // Each child is offered the width its predecessors left.
                const double offered = std::max(0.0, b.size.width - used - spacing * double(i));
                sizes.push_back(fitting(*children[i], offered));
                used += sizes.back().width;
                if (dynamic_cast<SpacerView*>(children[i].get())) ++spacers;
            }
            used += children.empty() ? 0 : spacing * double(children.size() - 1);
            // Spacers split what is left. In 320 points, a 100-wide text, a spacer and a 50-wide
            // switch with spacing 8 use 166; the spacer gets 154 and the switch starts at 270,
            // ending at the edge.
            double free = std::max(0.0, b.size.width - used);
            double x = 0;
            for (std::size_t i = 0; i < children.size(); ++i) {
                double w = dynamic_cast<SpacerView*>(children[i].get()) ? free / double(spacers) : sizes[i].width;
                children[i]->setFrame({{x, (b.size.height - sizes[i].height) / 2}, {w, sizes[i].height}});
                x += w + spacing;
            }
            break;
        }
        case Kind::overlay: {
            for (std::size_t i = 0; i < children.size(); ++i) {
                if (i == behind) {
                    children[i]->setFrame({{0, 0}, b.size});
                    continue;
                }
                Size s = fitting(*children[i], b.size.width);
                children[i]->setFrame({{(b.size.width - s.width) / 2, (b.size.height - s.height) / 2}, s});
            }
            break;
        }
        case Kind::frame:
            if (!children.empty())
                children.front()->setFrame({{left, top}, {b.size.width - left - right, b.size.height - top - bottom}});
            break;
        case Kind::fill: {
            const Rect whole{{0, 0}, b.size};
            Rect safe = safeArea ? whole.inset(safeAreaInsets()) : whole;
            // Insets larger than the bounds, as when the box has no size yet, would give negative
            // sizes.
            safe.size = {std::max(0.0, safe.size.width), std::max(0.0, safe.size.height)};
            for (const auto& child : children)
                child->setFrame(dynamic_cast<const ui::ScrollView*>(child.get()) ? whole : safe);
            break;
        }
    }
}

RowControl::RowControl() {
    addTarget(
        [this](ui::Control&) {
            if (onTap) onTap();
        },
        ui::ControlEvent::touchUpInside);
}

Size RowControl::sizeThatFits(Size size) const {
    if (subviews().empty()) return {size.width, 44};
    Size s = fitting(*subviews().front(), size.width - 32);
    // At least 44, or the content plus 11 above and below: 20 gives 44, 30 gives 52.
    return {size.width, std::max(44.0, s.height + 22)};
}

void RowControl::layoutSubviews() {
    if (subviews().empty()) return;
    const Rect b = bounds();
    Size s = fitting(*subviews().front(), b.size.width - 32);
    double w = fills(*subviews().front()) ? b.size.width - 32 : s.width;
    subviews().front()->setFrame({{16, (b.size.height - s.height) / 2}, {w, s.height}});
}

RowButton::RowButton() : ui::Button(ui::ButtonType::system) {
    contentHorizontalAlignment = ui::ContentHorizontalAlignment::leading;
    setContentEdgeInsets({0, 16, 0, 16});
}

Size RowButton::sizeThatFits(Size size) const {
    const Size title = ui::Button::sizeThatFits(size);
    return {size.width, std::max(44.0, title.height + 22)};
}

ListView::ListView() {
    stack->spacing = 0;
    // A row is at least 44 points high, and a control that fills it (a
    // button, a toggle's row) is a target of that height.
    stack->minChildHeight = 44;
    addSubview(stack);
}

void ListView::layoutSubviews() {
    ui::ScrollView::layoutSubviews();
    const Rect b = bounds();
    // Measured without a height limit, so that the content size covers all rows and the list can
    // scroll to the last.
    Size s = stack->sizeThatFits({b.size.width, 1e9});
    stack->setFrame({{0, 0}, {b.size.width, s.height}});
    setContentSize({b.size.width, s.height});
}

void PageController::loadView() {
    auto root = std::make_shared<PageView>();
    root->setBackgroundColor(root->traitCollection().systemBackgroundColor());
    setView(root);
}

void PageView::didMoveToWindow() {
    Box::didMoveToWindow();
    // The colour is resolved from the current traits, so it has to be set again here and whenever
    // the traits change.
    setBackgroundColor(traitCollection().systemBackgroundColor());
}

void PageView::traitCollectionDidChange(const ui::TraitCollection& previous) {
    Box::traitCollectionDidChange(previous);
    setBackgroundColor(traitCollection().systemBackgroundColor());
}

void Box::applyGrayFill() {
    // Does nothing when the flag is off, so turning it off leaves the old colour for the caller to
    // clear.
    if (!grayFill) return;
    constexpr ui::Color kDarkGray5{44.0 / 255, 44.0 / 255, 46.0 / 255, 1};
    setBackgroundColor(traitCollection().userInterfaceStyle == ui::UserInterfaceStyle::dark ? kDarkGray5
                                                                                             : ui::Color::systemGray5());
}

void Box::didMoveToWindow() {
    ui::View::didMoveToWindow();
    applyGrayFill();
}

void Box::traitCollectionDidChange(const ui::TraitCollection& previous) {
    ui::View::traitCollectionDidChange(previous);
    applyGrayFill();
}

void PageController::setContent(const std::shared_ptr<ui::View>& content) {
    setChildren(*view(), {content});
    // Asked for even when the same view stays, since its content may now need another size.
    view()->setNeedsLayout();
}

void PageController::didMove(ui::ViewController* toParent) {
    // A null parent means the page has left its container; onPopped lets its owner record that.
    if (!toParent && onPopped) onPopped();
}

}  // namespace platform::swiftui::detail
