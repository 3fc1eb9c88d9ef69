#pragma once
// The layout views the primitives render into: each knows the size it
// needs for a width and places its subviews in layoutSubviews.
#include <functional>
#include <memory>
#include <optional>

#include "platform/uikit/Button.hpp"
#include "platform/uikit/Control.hpp"
#include "platform/uikit/ScrollView.hpp"
#include "platform/uikit/View.hpp"
#include "platform/uikit/ViewController.hpp"

namespace platform::swiftui::detail {

/// The size a view needs at most `width` wide.
ui::Size fitting(const ui::View& view, double width);
/// Makes the subviews of `parent` exactly `children` (nulls skipped), in order,
/// touching nothing when they already are.
void setChildren(ui::View& parent, const std::vector<std::shared_ptr<ui::View>>& children);

class Box : public ui::View {
public:
    enum class Kind { vertical, horizontal, overlay, frame, fill };
    explicit Box(Kind kind) : kind(kind) {}
    ui::Size sizeThatFits(ui::Size size) const override;
    ui::Size intrinsicContentSize() const override { return sizeThatFits({bounds().size.width, 1e9}); }
    void layoutSubviews() override;

    Kind kind;
    bool leading = false;   // vertical: children placed at the leading edge
    double spacing = 8;     // vertical and horizontal stacks
    double minChildHeight = 0;  // vertical: each child at least this high (a list's rows)
    double top = 0, left = 0, bottom = 0, right = 0;  // frame padding
    std::optional<double> height;                     // frame height
    std::optional<double> width;                      // frame width
    std::size_t behind = 0;  // overlay: how many subviews after the first are behind it
    /// fill: content keeps to the safe area (out from under the bars), except
    /// scroll views, which span the whole box and inset their content instead.
    bool safeArea = false;
    /// Filled with the system's grey fill (system grey 5) of the appearance
    /// it is shown in.
    bool grayFill = false;
    void applyGrayFill();
    void didMoveToWindow() override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;
};

class SpacerView : public ui::View {};

/// A page's (or the hosting controller's) root: the system's background of
/// the appearance it is shown in.
class PageView : public Box {
public:
    PageView() : Box(Kind::fill) { safeArea = true; }
    void didMoveToWindow() override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;
};

/// A tappable row whose content is a view.
class RowControl : public ui::Control {
public:
    RowControl();
    ui::Size sizeThatFits(ui::Size size) const override;
    ui::Size intrinsicContentSize() const override { return sizeThatFits({bounds().size.width, 1e9}); }
    void layoutSubviews() override;
    std::function<void()> onTap;
};

/// A button as a list shows it: the whole row (at least 44 points high) is
/// the button, its title at the row's leading inset.
class RowButton : public ui::Button {
public:
    RowButton();
    ui::Size sizeThatFits(ui::Size size) const override;
};

/// A list: a scroll view over a vertical stack of rows.
class ListView : public ui::ScrollView {
public:
    ListView();
    void layoutSubviews() override;
    ui::Size sizeThatFits(ui::Size size) const override { return {size.width, stack->sizeThatFits(size).height}; }
    std::shared_ptr<Box> stack = std::make_shared<Box>(Box::Kind::vertical);
};

/// A page pushed by a navigation link (or a navigation root).
class PageController : public ui::ViewController {
public:
    void loadView() override;
    void setContent(const std::shared_ptr<ui::View>& content);
    void didMove(ui::ViewController* toParent) override;
    std::function<void()> onPopped;
};

}  // namespace platform::swiftui::detail
